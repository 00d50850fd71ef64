/*
 * Reference-counted forwarder of browser events. Each event goes to the current target through
 * PANEKIT_FORWARD. With no target, each event returns S_OK and leaves its out-parameters
 * untouched. For example, BeforeNavigate2 then leaves *cancel exactly as the browser passed it in.
 * setTarget may swap or clear the target between events without the browser being re-advised. The
 * object deletes itself when Release brings its count to zero.
 */
#include "PanekitWebWndEvent.h"

// The CComPtr member releases any remaining target here.
PanekitWebWndEvent::~PanekitWebWndEvent() = default;

HRESULT PanekitWebWndEvent::QueryInterface(REFIID, void** object) {
  // Only a null out-pointer is refused; any other request hands out this object with one added
  // reference.
  if (object == nullptr) return E_POINTER;
  *object = static_cast<IWebBrowserEvent*>(this);
  AddRef();
  return S_OK;
}

ULONG PanekitWebWndEvent::AddRef() { return m_count.increment(); }

ULONG PanekitWebWndEvent::Release() {
  const ULONG left = m_count.decrement();
  // After the delete, only the local count is used, never a member.
  if (left == 0) delete this;
  return left;
}

// Each event goes to the target as it came; the target is held for the call, which may change it.
#define PANEKIT_FORWARD(call)                        \
  const CComPtr<IWebBrowserEvent> target = m_target; \
  return target != nullptr ? target->call : S_OK

HRESULT PanekitWebWndEvent::StatusTextChange(IVPWebBrowser* browser, BSTR text) {
  // PANEKIT_FORWARD holds its own reference to the target, so setTarget during the call cannot
  // free it mid-call.
  PANEKIT_FORWARD(StatusTextChange(browser, text));
}

HRESULT PanekitWebWndEvent::ProgressChange(IVPWebBrowser* browser, LONG progress, LONG maximum) {
  PANEKIT_FORWARD(ProgressChange(browser, progress, maximum));
}

HRESULT PanekitWebWndEvent::CommandStateChange(IVPWebBrowser* browser, LONG command, VARIANT_BOOL enabled) {
  PANEKIT_FORWARD(CommandStateChange(browser, command, enabled));
}

HRESULT PanekitWebWndEvent::DownloadBegin(IVPWebBrowser* browser) { PANEKIT_FORWARD(DownloadBegin(browser)); }

HRESULT PanekitWebWndEvent::DownloadComplete(IVPWebBrowser* browser) { PANEKIT_FORWARD(DownloadComplete(browser)); }

HRESULT PanekitWebWndEvent::TitleChange(IVPWebBrowser* browser, BSTR title) { PANEKIT_FORWARD(TitleChange(browser, title)); }

HRESULT PanekitWebWndEvent::PropertyChange(IVPWebBrowser* browser, BSTR property) {
  PANEKIT_FORWARD(PropertyChange(browser, property));
}

HRESULT PanekitWebWndEvent::BeforeNavigate2(IVPWebBrowser* browser, IDispatch* frame, BSTR url, VARIANT* flags,
                                            VARIANT* targetFrame, VARIANT* postData, VARIANT* headers,
                                            VARIANT_BOOL* cancel) {
  // The cancel flag is the target's to set; without a target the navigation is left uncancelled by
  // this object.
  PANEKIT_FORWARD(BeforeNavigate2(browser, frame, url, flags, targetFrame, postData, headers, cancel));
}

HRESULT PanekitWebWndEvent::NewWindow2(IVPWebBrowser* browser, IDispatch** newWindow, VARIANT_BOOL* cancel) {
  PANEKIT_FORWARD(NewWindow2(browser, newWindow, cancel));
}

HRESULT PanekitWebWndEvent::NewWindow3(IVPWebBrowser* browser, IDispatch** newWindow, VARIANT_BOOL* cancel,
                                       DWORD flags, BSTR referrer, BSTR url) {
  // newWindow and cancel are out-parameters that stay untouched when there is no target.
  PANEKIT_FORWARD(NewWindow3(browser, newWindow, cancel, flags, referrer, url));
}

HRESULT PanekitWebWndEvent::NavigateComplete2(IVPWebBrowser* browser, IDispatch* frame, BSTR url) {
  PANEKIT_FORWARD(NavigateComplete2(browser, frame, url));
}

HRESULT PanekitWebWndEvent::DocumentComplete(IVPWebBrowser* browser, IDispatch* frame, BSTR url) {
  PANEKIT_FORWARD(DocumentComplete(browser, frame, url));
}

HRESULT PanekitWebWndEvent::OnQuit(IVPWebBrowser* browser) { PANEKIT_FORWARD(OnQuit(browser)); }

HRESULT PanekitWebWndEvent::OnVisible(IVPWebBrowser* browser, VARIANT_BOOL visible) {
  PANEKIT_FORWARD(OnVisible(browser, visible));
}

HRESULT PanekitWebWndEvent::OnToolBar(IVPWebBrowser* browser, VARIANT_BOOL shown) { PANEKIT_FORWARD(OnToolBar(browser, shown)); }

HRESULT PanekitWebWndEvent::OnMenuBar(IVPWebBrowser* browser, VARIANT_BOOL shown) { PANEKIT_FORWARD(OnMenuBar(browser, shown)); }

HRESULT PanekitWebWndEvent::OnStatusBar(IVPWebBrowser* browser, VARIANT_BOOL shown) {
  PANEKIT_FORWARD(OnStatusBar(browser, shown));
}

HRESULT PanekitWebWndEvent::OnFullScreen(IVPWebBrowser* browser, VARIANT_BOOL fullScreen) {
  PANEKIT_FORWARD(OnFullScreen(browser, fullScreen));
}

HRESULT PanekitWebWndEvent::OnTheaterMode(IVPWebBrowser* browser, VARIANT_BOOL theaterMode) {
  PANEKIT_FORWARD(OnTheaterMode(browser, theaterMode));
}

HRESULT PanekitWebWndEvent::NavigateError(IVPWebBrowser* browser, IDispatch* frame, BSTR url, VARIANT* targetFrame,
                                          VARIANT* statusCode, VARIANT_BOOL* cancel) {
  // The status code and cancel flag are passed on unchanged for the target to read or set.
  PANEKIT_FORWARD(NavigateError(browser, frame, url, targetFrame, statusCode, cancel));
}
