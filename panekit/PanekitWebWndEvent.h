#pragma once
// The browser events of one web window, passed on to the host's sink unchanged (S_OK without a
// sink). The browser holds it while the host's sink changes, so a sink set later needs no new
// advice. Answers every interface id with itself.

#include "atl/ComPtr.h"
#include "com/ComRefCount.h"
#include "webbrowser/IWebBrowserEvent.h"

class PanekitWebWndEvent : public IWebBrowserEvent {
 public:
  PanekitWebWndEvent() = default;

  void setTarget(IWebBrowserEvent* target) { m_target = target; }

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT StatusTextChange(IVPWebBrowser* browser, BSTR text) override;
  HRESULT ProgressChange(IVPWebBrowser* browser, LONG progress, LONG maximum) override;
  HRESULT CommandStateChange(IVPWebBrowser* browser, LONG command, VARIANT_BOOL enabled) override;
  HRESULT DownloadBegin(IVPWebBrowser* browser) override;
  HRESULT DownloadComplete(IVPWebBrowser* browser) override;
  HRESULT TitleChange(IVPWebBrowser* browser, BSTR title) override;
  HRESULT PropertyChange(IVPWebBrowser* browser, BSTR property) override;
  HRESULT BeforeNavigate2(IVPWebBrowser* browser, IDispatch* frame, BSTR url, VARIANT* flags, VARIANT* targetFrame,
                          VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) override;
  HRESULT NewWindow2(IVPWebBrowser* browser, IDispatch** newWindow, VARIANT_BOOL* cancel) override;
  HRESULT NewWindow3(IVPWebBrowser* browser, IDispatch** newWindow, VARIANT_BOOL* cancel, DWORD flags, BSTR referrer,
                     BSTR url) override;
  HRESULT NavigateComplete2(IVPWebBrowser* browser, IDispatch* frame, BSTR url) override;
  HRESULT DocumentComplete(IVPWebBrowser* browser, IDispatch* frame, BSTR url) override;
  HRESULT OnQuit(IVPWebBrowser* browser) override;
  HRESULT OnVisible(IVPWebBrowser* browser, VARIANT_BOOL visible) override;
  HRESULT OnToolBar(IVPWebBrowser* browser, VARIANT_BOOL shown) override;
  HRESULT OnMenuBar(IVPWebBrowser* browser, VARIANT_BOOL shown) override;
  HRESULT OnStatusBar(IVPWebBrowser* browser, VARIANT_BOOL shown) override;
  HRESULT OnFullScreen(IVPWebBrowser* browser, VARIANT_BOOL fullScreen) override;
  HRESULT OnTheaterMode(IVPWebBrowser* browser, VARIANT_BOOL theaterMode) override;
  HRESULT NavigateError(IVPWebBrowser* browser, IDispatch* frame, BSTR url, VARIANT* targetFrame, VARIANT* statusCode,
                        VARIANT_BOOL* cancel) override;

  // The slot order is part of the interface: the destructor follows the event operations.
  virtual ~PanekitWebWndEvent();

 private:
  winport::ComRefCount m_count;
  CComPtr<IWebBrowserEvent> m_target;
};
