#pragma once
// Weak pointers: a WeakPtr reads null once its owner invalidated it (the object died). A task bound
// to a weak pointer does nothing after that. Invalidate and dereference on the owning thread; the
// validity flag itself may be read anywhere.

#include <atomic>

#include "vpbase/RefCountedThreadSafe.h"

namespace base {
namespace internal {

class WeakReference {
 public:
  class Flag : public RefCountedThreadSafe<Flag> {
   public:
    void Invalidate() { valid_.store(false, std::memory_order_release); }
    bool IsValid() const { return valid_.load(std::memory_order_acquire); }

   private:
    friend struct DefaultRefCountedThreadSafeTraits<Flag>;
    ~Flag() = default;
    std::atomic<bool> valid_ { true };
  };

  WeakReference() = default;
  explicit WeakReference(const Flag* flag) : flag_(const_cast<Flag*>(flag)) {}

  bool is_valid() const { return flag_ && flag_->IsValid(); }

 private:
  scoped_refptr<Flag> flag_;
};

class WeakReferenceOwner {
 public:
  WeakReferenceOwner() = default;
  WeakReferenceOwner(const WeakReferenceOwner&) = delete;
  WeakReferenceOwner& operator=(const WeakReferenceOwner&) = delete;
  ~WeakReferenceOwner() { Invalidate(); }

  WeakReference GetRef() const;
  bool HasRefs() const { return flag_ && !flag_->HasOneRef(); }
  void Invalidate();

 private:
  mutable scoped_refptr<WeakReference::Flag> flag_;
};

class WeakPtrBase {
 public:
  WeakPtrBase() = default;

 protected:
  explicit WeakPtrBase(const WeakReference& ref) : ref_(ref) {}
  WeakReference ref_;
};

}  // namespace internal

template <typename T>
class WeakPtrFactory;

template <typename T>
class WeakPtr : public internal::WeakPtrBase {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}
  template <typename U>
  WeakPtr(const WeakPtr<U>& other) : WeakPtrBase(other), ptr_(other.ptr_) {}

  T* get() const { return ref_.is_valid() ? ptr_ : nullptr; }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

  void reset() {
    ref_ = internal::WeakReference();
    ptr_ = nullptr;
  }

 private:
  template <typename U>
  friend class WeakPtr;
  friend class WeakPtrFactory<T>;

  WeakPtr(const internal::WeakReference& ref, T* ptr) : WeakPtrBase(ref), ptr_(ptr) {}

  T* ptr_ = nullptr;
};

// Two weak pointers are equal when they point at the same object (dead ones compare as null).
template <typename T, typename U>
bool operator==(const WeakPtr<T>& a, const WeakPtr<U>& b) { return a.get() == b.get(); }

// A member of the object it hands out pointers to; declared last so that it dies first.
template <typename T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr) {}
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;

  WeakPtr<T> GetWeakPtr() { return WeakPtr<T>(owner_.GetRef(), ptr_); }
  void InvalidateWeakPtrs() { owner_.Invalidate(); }
  bool HasWeakPtrs() const { return owner_.HasRefs(); }

 private:
  internal::WeakReferenceOwner owner_;
  T* ptr_;
};

}  // namespace base
