#pragma once
// The browser object webpane gives its callers: a thin facade over VPWebBrowserImpl that decides on
// which thread each call runs. The control's work runs on the browser's thread: thread 1 for an
// own-thread browser, else the thread that made the browser or its control. Calls from other
// threads are posted (the caller gets S_OK at once) or waited for (at most 2000 ms; a call that
// did not run in time returns HRESULT_FROM_WIN32(ERROR_TIMEOUT) and leaves the out values alone),
// each task owning copies of what it needs. Create and attach of a browser without own thread run
// on the caller's thread.

#include "VPWebBrowserImpl.h"
#include "com/ComRefCount.h"
#include "vpbase/RefCountedThreadSafe.h"
#include "webbrowser/IVPWebBrowser.h"

class VPWebBrowser final : public IVPWebBrowser {
 public:
  // Null when an own-thread browser's thread cannot run.
  static VPWebBrowser* Create(bool ownThread);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  ~VPWebBrowser() override;
  HRESULT CreateBrowser(HWND parent) override;
  HRESULT AttachBrowser(HWND host) override;
  HRESULT DestroyBrowser() override;
  HRESULT Navigate(const WCHAR* url, int flags, const WCHAR* targetFrame, const WCHAR* headers, const BYTE* postData,
                   int postDataLength) override;
  HRESULT Navigate2(const WCHAR* url, int flags, const WCHAR* targetFrame, const WCHAR* headers, const BYTE* postData,
                    int postDataLength) override;
  HRESULT Stop() override;
  HRESULT Quit() override;
  HRESULT SetVisible(bool visible) override;
  HRESULT GetVisible(bool* visible) override;
  HRESULT GetLocationURL(vp::IVPStringArgW* url) override;
  HRESULT GetAgent(vp::IVPStringArgW* agent) override;
  HRESULT Refresh2(unsigned level) override;
  HRESULT GoBack() override;
  HRESULT GoForward() override;
  HRESULT TranslateAcceleratorW(MSG* message) override;
  HRESULT SetScrollBar(bool show) override;
  HRESULT SetExtraData(int value) override;
  HRESULT DisableScriptWarning(bool silent) override;
  HRESULT GetBrowserHostWnd(HWND* window) override;
  HRESULT GetBrowserWnd(HWND* window) override;
  HRESULT GetReservedFlag(bool* flag) override;
  HRESULT SetReservedValue(int value) override;
  HRESULT MoveWindow(int x, int y, int width, int height, BOOL repaint) override;
  HRESULT BringWindowToTop() override;
  HRESULT ShowWindow(int command) override;
  HRESULT SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, unsigned flags) override;
  HRESULT ExecuteScript(const WCHAR* script) override;
  HRESULT ExecuteScriptFuntion(std::u16string* name, std::vector<std::u16string>* arguments,
                               std::u16string* result) override;
  HRESULT AdviseExternal(IUnknown* external) override;
  HRESULT UnAdviseExternal(IUnknown* external) override;
  HRESULT AdviseEventSink(IUnknown* sink, DWORD* cookie) override;
  HRESULT UnAdviseEventSink(DWORD cookie) override;
  HRESULT AdviseSimpleEventSink(IWebBrowserEvent* sink) override;
  HRESULT UnAdviseSimpleEventSink() override;
  HRESULT QueryControlInterface(REFIID iid, void** object) override;
  int ForwardMsg(MSG* message) override;
  int CanGoForward() override;
  int CanGoBack() override;

 private:
  explicit VPWebBrowser(bool ownThread);

  // True when the call runs here and now: on the browser's thread.
  bool runsHere() const;
  // A posted call: `work` gets the implementation on the browser's thread.
  template <typename Work>
  HRESULT post(const char* name, Work work);
  // A waited call: `work` gets the implementation and a value that starts as `*out` (when given)
  // and is copied back into it when the call ran in time.
  template <typename Value, typename Work>
  HRESULT wait(const char* name, Value* out, Work work);

  winport::ComRefCount m_count;
  const bool m_ownThread;
  base::scoped_refptr<VPWebBrowserImpl> m_impl;
};
