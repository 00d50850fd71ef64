/*
 * Declares the callback interface through which the browser reports events to a host that
 * implements it: one pure virtual per event, each taking the browser pointer first. Because it is
 * an IUnknown with a fixed vtable order, slots cannot be reordered or inserted without breaking
 * hosts built against it. The protected destructor keeps callers from deleting an implementation
 * through this interface, so its lifetime goes through IUnknown's reference counts.
 */
#pragma once
// The plain event interface a host of webpane implements: one operation per browser event, each
// given first the browser (always null from webpane) and then the event's arguments.

#include "com/Dispatch.h"

// A forward declaration is enough because every method takes the browser only by pointer.
class IVPWebBrowser;

// The slot order is part of the interface.
class IWebBrowserEvent : public IUnknown {
 public:
  virtual HRESULT StatusTextChange(IVPWebBrowser* browser, BSTR text) = 0;
  virtual HRESULT ProgressChange(IVPWebBrowser* browser, LONG progress, LONG maximum) = 0;
  virtual HRESULT CommandStateChange(IVPWebBrowser* browser, LONG command, VARIANT_BOOL enabled) = 0;
  virtual HRESULT DownloadBegin(IVPWebBrowser* browser) = 0;
  virtual HRESULT DownloadComplete(IVPWebBrowser* browser) = 0;
  virtual HRESULT TitleChange(IVPWebBrowser* browser, BSTR title) = 0;
  virtual HRESULT PropertyChange(IVPWebBrowser* browser, BSTR property) = 0;
  // cancel is passed by pointer, here and in the NewWindow and NavigateError events, so the host
  // can write a value back to the caller.
  virtual HRESULT BeforeNavigate2(IVPWebBrowser* browser, IDispatch* frame, BSTR url, VARIANT* flags,
                                  VARIANT* targetFrame, VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) = 0;
  virtual HRESULT NewWindow2(IVPWebBrowser* browser, IDispatch** newWindow, VARIANT_BOOL* cancel) = 0;
  virtual HRESULT NewWindow3(IVPWebBrowser* browser, IDispatch** newWindow, VARIANT_BOOL* cancel, DWORD flags,
                             BSTR referrer, BSTR url) = 0;
  virtual HRESULT NavigateComplete2(IVPWebBrowser* browser, IDispatch* frame, BSTR url) = 0;
  virtual HRESULT DocumentComplete(IVPWebBrowser* browser, IDispatch* frame, BSTR url) = 0;
  virtual HRESULT OnQuit(IVPWebBrowser* browser) = 0;
  virtual HRESULT OnVisible(IVPWebBrowser* browser, VARIANT_BOOL visible) = 0;
  virtual HRESULT OnToolBar(IVPWebBrowser* browser, VARIANT_BOOL shown) = 0;
  virtual HRESULT OnMenuBar(IVPWebBrowser* browser, VARIANT_BOOL shown) = 0;
  virtual HRESULT OnStatusBar(IVPWebBrowser* browser, VARIANT_BOOL shown) = 0;
  virtual HRESULT OnFullScreen(IVPWebBrowser* browser, VARIANT_BOOL fullScreen) = 0;
  virtual HRESULT OnTheaterMode(IVPWebBrowser* browser, VARIANT_BOOL theaterMode) = 0;
  virtual HRESULT NavigateError(IVPWebBrowser* browser, IDispatch* frame, BSTR url, VARIANT* targetFrame,
                                VARIANT* statusCode, VARIANT_BOOL* cancel) = 0;

 protected:
  ~IWebBrowserEvent() = default;
};
