#pragma once
// The common part of the control's small objects (document, window, element, navigator, frame):
// an interlocked count that frees the object at 0, QueryInterface for IUnknown, IDispatch and the
// object's own interface, no late binding, and the thread that owns it.

#include <thread>

#include "com/ComRefCount.h"
#include "com/Dispatch.h"

namespace webcontrol {

template <typename Interface, const IID* InterfaceId>
class DispatchObject : public Interface {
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
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 protected:
  DispatchObject() = default;
  virtual ~DispatchObject() = default;

  bool onOwnerThread() const { return std::this_thread::get_id() == m_owner; }

 private:
  winport::ComRefCount m_count;
  const std::thread::id m_owner = std::this_thread::get_id();
};

}  // namespace webcontrol
