#pragma once
// The common part of the control's small objects (document, window, element, navigator, frame):
// the COM layer's IUnknown and type-information part, no late binding, and the thread that owns
// the object.

#include <thread>

#include "com/DispatchImpl.h"

namespace webcontrol {

template <typename Interface, const IID* InterfaceId>
class DispatchObject : public winport::DispatchImpl<Interface, InterfaceId> {
 public:
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 protected:
  DispatchObject() = default;

  bool onOwnerThread() const { return std::this_thread::get_id() == m_owner; }

 private:
  const std::thread::id m_owner = std::this_thread::get_id();
};

}  // namespace webcontrol
