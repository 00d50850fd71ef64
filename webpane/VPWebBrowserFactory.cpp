/*
 * Implements reference counting and interface lookup for the factory class object. It answers only
 * to IID_IVPWebBrowserFactory and IID_IUnknown, deletes itself when its last reference goes, and
 * creates no browser.
 */
#include "VPWebBrowserFactory.h"

HRESULT VPWebBrowserFactory::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IVPWebBrowserFactory && iid != IID_IUnknown) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IVPWebBrowserFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG VPWebBrowserFactory::AddRef() { return m_count.increment(); }

ULONG VPWebBrowserFactory::Release() {
  const ULONG left = m_count.decrement();
  if (left == 0) delete this;
  return left;
}

HRESULT VPWebBrowserFactory::CreateBrowserObject(void**) { return E_NOTIMPL; }
