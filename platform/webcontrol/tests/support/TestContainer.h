#pragma once
// The container side for the control's tests: a client site that hands the control a UI handler,
// whose host flags and window.external object the test chooses.

#include "com/ComRefCount.h"
#include "com/DocHostUIHandlerDispatch.h"
#include "com/OleControl.h"

namespace webcontrol_testing {

class TestContainer final : public IOleClientSite, public IDocHostUIHandlerDispatch {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return m_count.increment(); }
  // Kept by its test: the count never frees it.
  ULONG Release() override { return m_count.decrement(); }
  ULONG references() const { return m_count.value(); }

  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT ShowContextMenu(DWORD, DWORD, DWORD, IUnknown*, IDispatch*, HRESULT*) override { return S_OK; }
  HRESULT GetHostInfo(DWORD* flags, DWORD* doubleClick) override;
  HRESULT ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*, HRESULT*) override { return S_OK; }
  HRESULT HideUI() override { return S_OK; }
  HRESULT UpdateUI() override { return S_OK; }
  HRESULT EnableModeless(VARIANT_BOOL) override { return S_OK; }
  HRESULT OnDocWindowActivate(VARIANT_BOOL) override { return S_OK; }
  HRESULT OnFrameWindowActivate(VARIANT_BOOL) override { return S_OK; }
  HRESULT ResizeBorder(LONG, LONG, LONG, LONG, IUnknown*, VARIANT_BOOL) override { return S_OK; }
  HRESULT TranslateAccelerator(DWORD_PTR, DWORD, DWORD_PTR, DWORD_PTR, BSTR, DWORD, HRESULT*) override { return S_OK; }
  HRESULT GetOptionKeyPath(BSTR*, DWORD) override { return S_FALSE; }
  HRESULT GetDropTarget(IUnknown*, IUnknown**) override { return S_FALSE; }
  HRESULT GetExternal(IDispatch** external) override;
  HRESULT TranslateUrl(DWORD, BSTR, BSTR*) override { return S_FALSE; }
  HRESULT FilterDataObject(IUnknown*, IUnknown**) override { return S_FALSE; }

  // Given (with a reference) by GetExternal; null gives no object.
  IDispatch* external = nullptr;
  // False: the site has no UI handler to give.
  bool givesHandler = true;
  DWORD hostFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;

 private:
  winport::ComRefCount m_count;
};

}  // namespace webcontrol_testing
