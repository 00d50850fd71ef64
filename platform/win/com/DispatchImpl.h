#pragma once
// The IUnknown and type-information part of an object that offers one dispatch interface
// `Interface` (whose id is `*InterfaceId`): QueryInterface answers IUnknown, IDispatch and that
// interface; an interlocked count, 1 at creation, frees the object at 0; no type information.

#include "com/ComRefCount.h"
#include "com/Dispatch.h"

namespace winport {

template <typename Interface, const IID* InterfaceId>
class DispatchImpl : public Interface {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != *InterfaceId) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<Interface*>(this);
    this->AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return m_count.increment(); }
  ULONG Release() override {
    const ULONG left = m_count.decrement();
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count != nullptr) *count = 0;
    return E_NOTIMPL;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

 protected:
  DispatchImpl() = default;
  virtual ~DispatchImpl() = default;

 private:
  ComRefCount m_count;
};

}  // namespace winport
