#pragma once
// The IUnknown and type-information part of a dispatch interface `Interface` (whose id is
// `*InterfaceId`), for objects that page script or the control call by name: interlocked count,
// 1 at creation, freed at 0; no type information.

#include "com/ComRefCount.h"
#include "com/Dispatch.h"

template <typename Interface, const IID* InterfaceId>
class VPExtenalDispatchImpl : public Interface {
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
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

 protected:
  VPExtenalDispatchImpl() = default;
  virtual ~VPExtenalDispatchImpl() = default;

 private:
  winport::ComRefCount m_count;
};
