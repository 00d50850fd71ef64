/*
 * Answers the control's client-site queries with what the test set: whether a UI handler is
 * offered, the host flags and the external object.
 */
#include "support/TestContainer.h"

namespace webcontrol_testing {

HRESULT TestContainer::QueryInterface(REFIID iid, void** object) {
  // IDispatch comes only together with the handler, so when givesHandler is false the control gets
  // neither.
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *object = static_cast<IOleClientSite*>(this);
  } else if ((iid == IID_IDispatch || iid == IID_IDocHostUIHandlerDispatch) && givesHandler) {
    *object = static_cast<IDocHostUIHandlerDispatch*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT TestContainer::GetHostInfo(DWORD* flags, DWORD* doubleClick) {
  *flags = hostFlags;
  *doubleClick = 0;
  return S_OK;
}

HRESULT TestContainer::GetExternal(IDispatch** object) {
  *object = external;
  // The caller must release the reference added here. A null external still returns S_OK.
  if (external != nullptr) external->AddRef();
  return S_OK;
}

}  // namespace webcontrol_testing
