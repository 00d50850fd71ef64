#pragma once
// The browser that webpane gives its hosts: a web page shown in a child window of the host, with
// navigation, script calls both ways and events. Made by webpane_create_browser or webpane's
// class-object entry; each call returns an HRESULT unless said otherwise.

#include <string>
#include <vector>

#include "com/Dispatch.h"
#include "stringarg/IVPStringArgW.h"
#include "user/Messages.h"
#include "webbrowser/IWebBrowserEvent.h"

inline constexpr IID IID_IVPWebBrowser {0xA4AEF47A, 0x7E0F, 0x451A, {0xBB, 0x95, 0xF4, 0x11, 0x00, 0x62, 0x5D, 0x2B}};

// The slot order is part of the interface; the virtual destructor is slot 3.
class IVPWebBrowser : public IUnknown {
 public:
  virtual ~IVPWebBrowser() = default;
  virtual HRESULT CreateBrowser(HWND parent) = 0;
  virtual HRESULT AttachBrowser(HWND host) = 0;
  virtual HRESULT DestroyBrowser() = 0;
  virtual HRESULT Navigate(const WCHAR* url, int flags, const WCHAR* targetFrame, const WCHAR* headers,
                           const BYTE* postData, int postDataLength) = 0;
  virtual HRESULT Navigate2(const WCHAR* url, int flags, const WCHAR* targetFrame, const WCHAR* headers,
                            const BYTE* postData, int postDataLength) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Quit() = 0;
  virtual HRESULT SetVisible(bool visible) = 0;
  virtual HRESULT GetVisible(bool* visible) = 0;
  virtual HRESULT GetLocationURL(vp::IVPStringArgW* url) = 0;
  virtual HRESULT GetAgent(vp::IVPStringArgW* agent) = 0;
  virtual HRESULT Refresh2(unsigned level) = 0;
  virtual HRESULT GoBack() = 0;
  virtual HRESULT GoForward() = 0;
  virtual HRESULT TranslateAcceleratorW(MSG* message) = 0;
  virtual HRESULT SetScrollBar(bool show) = 0;
  virtual HRESULT SetExtraData(int value) = 0;
  virtual HRESULT DisableScriptWarning(bool silent) = 0;
  virtual HRESULT GetBrowserHostWnd(HWND* window) = 0;
  virtual HRESULT GetBrowserWnd(HWND* window) = 0;
  virtual HRESULT GetReservedFlag(bool* flag) = 0;
  virtual HRESULT SetReservedValue(int value) = 0;
  virtual HRESULT MoveWindow(int x, int y, int width, int height, BOOL repaint) = 0;
  virtual HRESULT BringWindowToTop() = 0;
  virtual HRESULT ShowWindow(int command) = 0;
  virtual HRESULT SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, unsigned flags) = 0;
  virtual HRESULT ExecuteScript(const WCHAR* script) = 0;
  virtual HRESULT ExecuteScriptFuntion(std::u16string* name, std::vector<std::u16string>* arguments,
                                       std::u16string* result) = 0;
  // `external` is the IUnknown of an IVPWebBrowserExternal.
  virtual HRESULT AdviseExternal(IUnknown* external) = 0;
  virtual HRESULT UnAdviseExternal(IUnknown* external) = 0;
  virtual HRESULT AdviseEventSink(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT UnAdviseEventSink(DWORD cookie) = 0;
  virtual HRESULT AdviseSimpleEventSink(IWebBrowserEvent* sink) = 0;
  virtual HRESULT UnAdviseSimpleEventSink() = 0;
  virtual HRESULT QueryControlInterface(REFIID iid, void** object) = 0;
  // Non-zero when the control handled the message.
  virtual int ForwardMsg(MSG* message) = 0;
  virtual int CanGoForward() = 0;
  virtual int CanGoBack() = 0;
};
