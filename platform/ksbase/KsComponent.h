#pragma once
// The component model shared with the host: interfaces are named by strings ending in "_UUID",
// every interface starts with the four base operations, and counted pointers release on their own.

#include <cstring>
#include <utility>

constexpr char IUnk_UUID[] = "IUnk_UUID";

// Two interface names are equal when they are the same pointer or the same bytes.
inline bool ksIsSameIID(const char* a, const char* b) {
  return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

struct ksComponentBase {
  // The order of these four operations is part of the interface.
  virtual long addRef() = 0;
  virtual long release() = 0;
  virtual bool queryInterface(const char* interfaceName, void** out) = 0;
  virtual int reserved() = 0;

 protected:
  ~ksComponentBase() = default;
};

template <class T>
class comptr {
 public:
  comptr() = default;
  comptr(T* p) : m_p(p) {  // NOLINT: takes its own reference, like the host's pointer
    if (m_p) m_p->addRef();
  }
  comptr(const comptr& other) : comptr(other.m_p) {}
  comptr(comptr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  ~comptr() { reset(); }
  comptr& operator=(comptr other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }

  // Takes over a reference the caller already holds.
  static comptr adopt(T* p) {
    comptr result;
    result.m_p = p;
    return result;
  }

  void reset() {
    if (T* p = std::exchange(m_p, nullptr)) p->release();
  }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

  // Asks for another interface of the same object; null when it is not answered.
  template <class U>
  comptr<U> query(const char* interfaceName) const {
    void* out = nullptr;
    if (m_p == nullptr || !m_p->queryInterface(interfaceName, &out) || out == nullptr) return {};
    return comptr<U>::adopt(static_cast<U*>(out));
  }

 private:
  T* m_p { nullptr };
};
