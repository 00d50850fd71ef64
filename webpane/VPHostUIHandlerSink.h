#pragma once
// One per browser: the control's UI handler (no context menu, the page's border and scroll-bar
// flags) and the object page script sees as window.external. It knows no names itself: look-ups
// and calls go to the browser implementation through two delegates. Runs on the thread that owns
// the control.

#include <functional>
#include <string>
#include <vector>

#include "com/DocHostUIHandlerDispatch.h"
#include "stringarg/IVPStringArgW.h"
#include "VPExtenalDispatchImpl.h"

class VPHostUIHandlerSink final : public VPExtenalDispatchImpl<IDocHostUIHandlerDispatch, &IID_IDocHostUIHandlerDispatch> {
 public:
  using NameDelegate = std::function<HRESULT(std::u16string* name, DISPID* id)>;
  using InvokeDelegate =
    std::function<HRESULT(DISPID id, std::vector<std::u16string>* arguments, vp::IVPStringArgW* result)>;

  VPHostUIHandlerSink() = default;

  void setDelegates(NameDelegate lookUp, InvokeDelegate invoke);
  // Drops both delegates, so that a page that still holds this object reaches nothing.
  void clearDelegates() { setDelegates(nullptr, nullptr); }
  void setScrollBar(bool show) { m_scrollBar = show; }
  void setExternalEnabled(bool enabled) { m_externalEnabled = enabled; }

  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;

  HRESULT ShowContextMenu(DWORD id, DWORD x, DWORD y, IUnknown* commandTarget, IDispatch* object,
                          HRESULT* result) override;
  HRESULT GetHostInfo(DWORD* flags, DWORD* doubleClick) override;
  HRESULT ShowUI(DWORD id, IUnknown* activeObject, IUnknown* commandTarget, IUnknown* frame, IUnknown* document,
                 HRESULT* result) override;
  HRESULT HideUI() override;
  HRESULT UpdateUI() override;
  HRESULT EnableModeless(VARIANT_BOOL enable) override;
  HRESULT OnDocWindowActivate(VARIANT_BOOL activate) override;
  HRESULT OnFrameWindowActivate(VARIANT_BOOL activate) override;
  HRESULT ResizeBorder(LONG left, LONG top, LONG right, LONG bottom, IUnknown* window,
                       VARIANT_BOOL frameWindow) override;
  HRESULT TranslateAccelerator(DWORD_PTR window, DWORD message, DWORD_PTR wParam, DWORD_PTR lParam,
                               BSTR commandGroup, DWORD commandId, HRESULT* result) override;
  HRESULT GetOptionKeyPath(BSTR* key, DWORD reserved) override;
  HRESULT GetDropTarget(IUnknown* dropTarget, IUnknown** replacement) override;
  HRESULT GetExternal(IDispatch** external) override;
  HRESULT TranslateUrl(DWORD translate, BSTR url, BSTR* translated) override;
  HRESULT FilterDataObject(IUnknown* object, IUnknown** replacement) override;

 private:
  ~VPHostUIHandlerSink() override = default;

  NameDelegate m_lookUp;
  InvokeDelegate m_invoke;
  bool m_scrollBar = false;
  bool m_externalEnabled = false;
};
