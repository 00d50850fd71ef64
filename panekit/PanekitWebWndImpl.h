#pragma once
// The browser host of a web window: a child window ("PanekitWebWndImpl", control id 20120100 in a
// web window, the page id in a multi-page one) in which webpane's browser is attached. webpane is
// not linked: the window's WM_CREATE loads libwebpane.so from panekit's own folder through the
// component loader, attaches the browser, and gives it the event wrapper (when a sink was set)
// and this object as the page's external object, which passes page-script calls on to the host's.
// WM_DESTROY unloads it. The window holds one reference; so does the browser while it holds the
// external object; the last Release deletes the host. GUI thread only.

#include <string>
#include <vector>

#include "PanekitWebWndEvent.h"
#include "atl/ComPtr.h"
#include "atl/WindowImpl.h"
#include "com/ComRefCount.h"
#include "stringarg/IVPStringArgW.h"
#include "webbrowser/IVPWebBrowser.h"
#include "webbrowser/IVPWebBrowserExternal.h"

class PanekitWebWndImpl : public ATL::CWindowImpl<PanekitWebWndImpl>, public IVPWebBrowserExternal {
 public:
  DECLARE_WND_CLASS_EX(u"PanekitWebWndImpl", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW + 1)

  static constexpr UINT kControlId = 20120100;
  static constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

  PanekitWebWndImpl() = default;

  // The host window inside `parent`; the browser loads before it returns. False when no window
  // was made (the browser may still have failed: see loaded()).
  bool createHost(HWND parent, UINT controlId);
  bool loaded() const { return m_loaded && m_browser != nullptr; }

  BOOL navigate(const WCHAR* url);
  BOOL refresh();
  BOOL execScriptString(const WCHAR* script);
  BOOL callScriptFuntion(const WCHAR* name, int argc, const WCHAR** argv, vp::IVPStringArgW* result);
  void setExternal(IVPWebBrowserExternal* external);
  void SetWebEventSink(IWebBrowserEvent* sink);
  int ForwardMsg(MSG* message);
  // The page body's HTML; true when it was set.
  bool setBodyHtml(const std::u16string& html);
  // True when the page body has text.
  bool bodyHasText();

  // The external object's part, with its own count.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetWebExternalId(std::u16string* name, DISPID* id) override;
  HRESULT InvokeWebExternal(IVPWebBrowser* browser, int extraData, DISPID id, std::vector<std::u16string>* arguments,
                            vp::IVPStringArgW* result) override;

  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD messageMapId) override;

 private:
  ~PanekitWebWndImpl() override;

  void load();
  void unload();
  // The browser while it is loaded, else null.
  IVPWebBrowser* browser() const { return loaded() ? m_browser : nullptr; }
  IUnknown* externalPart() { return static_cast<IVPWebBrowserExternal*>(this); }

  winport::ComRefCount m_count;
  IVPWebBrowser* m_browser = nullptr;
  CComPtr<IVPWebBrowserExternal> m_userExternal;
  CComPtr<PanekitWebWndEvent> m_events;
  HMODULE m_module = nullptr;
  bool m_loaded = false;
  bool m_dying = false;
};
