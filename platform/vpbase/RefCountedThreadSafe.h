#pragma once
// Objects shared between threads are reference counted with atomic counts; scoped_refptr holds one
// reference for as long as it lives.

#include <atomic>
#include <cstddef>
#include <utility>

namespace base {
namespace subtle {

class RefCountedThreadSafeBase {
 public:
  bool HasOneRef() const;

 protected:
  RefCountedThreadSafeBase() = default;
  ~RefCountedThreadSafeBase() = default;
  RefCountedThreadSafeBase(const RefCountedThreadSafeBase&) = delete;
  RefCountedThreadSafeBase& operator=(const RefCountedThreadSafeBase&) = delete;

  void AddRef() const;
  // True when the last reference went: the caller destroys the object.
  bool Release() const;

 private:
  mutable std::atomic<int> ref_count_ { 0 };
};

}  // namespace subtle

template <typename T>
struct DefaultRefCountedThreadSafeTraits {
  static void Destruct(const T* object) { delete object; }
};

// T derives from RefCountedThreadSafe<T>; Traits::Destruct runs when the last reference goes, so a
// class can decide where and how it dies (a filter that destroys itself on its own thread).
template <typename T, typename Traits = DefaultRefCountedThreadSafeTraits<T>>
class RefCountedThreadSafe : public subtle::RefCountedThreadSafeBase {
 public:
  void AddRef() const { subtle::RefCountedThreadSafeBase::AddRef(); }
  // Kept out of line: inlined into callers, the possible delete makes g++ warn about every later
  // use of another reference to the same object.
  __attribute__((noinline)) void Release() const {
    if (subtle::RefCountedThreadSafeBase::Release()) Traits::Destruct(static_cast<const T*>(this));
  }

 protected:
  RefCountedThreadSafe() = default;
  ~RefCountedThreadSafe() = default;
};

template <typename T>
class scoped_refptr {
 public:
  using element_type = T;

  scoped_refptr() = default;
  scoped_refptr(std::nullptr_t) {}
  scoped_refptr(T* object) : ptr_(object) {
    if (ptr_) ptr_->AddRef();
  }
  scoped_refptr(const scoped_refptr& other) : scoped_refptr(other.ptr_) {}
  template <typename U>
  scoped_refptr(const scoped_refptr<U>& other) : scoped_refptr(other.get()) {}
  scoped_refptr(scoped_refptr&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
  ~scoped_refptr() {
    if (ptr_) ptr_->Release();
  }

  scoped_refptr& operator=(scoped_refptr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }

  T* get() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

template <typename T, typename U>
bool operator==(const scoped_refptr<T>& a, const scoped_refptr<U>& b) { return a.get() == b.get(); }
template <typename T, typename U>
bool operator!=(const scoped_refptr<T>& a, const scoped_refptr<U>& b) { return a.get() != b.get(); }
template <typename T>
bool operator==(const scoped_refptr<T>& a, std::nullptr_t) { return a.get() == nullptr; }
template <typename T>
bool operator!=(const scoped_refptr<T>& a, std::nullptr_t) { return a.get() != nullptr; }

// The factory for counted objects: the first reference is taken before anyone else can see it.
template <typename T, typename... Args>
scoped_refptr<T> MakeRefCounted(Args&&... args) {
  return scoped_refptr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace base
