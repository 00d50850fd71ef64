#pragma once
// CComPtr: holds one reference to a COM object for as long as it lives.

#include <utility>

#include "com/Unknown.h"

template <typename T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(T* object) : p(object) {
    if (p != nullptr) p->AddRef();
  }
  CComPtr(const CComPtr& other) : CComPtr(other.p) {}
  CComPtr(CComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
  ~CComPtr() { Release(); }

  CComPtr& operator=(CComPtr other) noexcept {
    std::swap(p, other.p);
    return *this;
  }

  T* operator->() const { return p; }
  operator T*() const { return p; }
  // For out parameters: the pointer must be empty.
  T** operator&() { return &p; }

  void Release() {
    if (p != nullptr) std::exchange(p, nullptr)->Release();
  }
  // Takes over a reference the caller already holds.
  void Attach(T* object) {
    Release();
    p = object;
  }
  T* Detach() { return std::exchange(p, nullptr); }
  // Hands out a new reference.
  HRESULT CopyTo(T** out) const {
    if (out == nullptr) return E_POINTER;
    *out = p;
    if (p != nullptr) p->AddRef();
    return S_OK;
  }
  template <typename Q>
  HRESULT QueryInterface(REFIID iid, Q** out) const {
    if (p == nullptr) return E_POINTER;
    return p->QueryInterface(iid, reinterpret_cast<void**>(out));
  }

  T* p = nullptr;
};
