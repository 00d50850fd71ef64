#pragma once
// The work behind every operation of IVPWebBrowser: the WebBrowser control made in a child window
// through the ATL control host (or in a window of the caller's), driven through IWebBrowser2 and
// the page's document interfaces, its events turned over to the host, and the UI handler that
// gives page script the host's external object. It runs on one thread, its home: thread 1 for an
// own-thread browser, else the thread that made it or its control; that thread must be the one of
// the process's QApplication. It is freed on that thread, and never inside a call into the host
// (an event, a page-script call): released there, it goes once control is back in the event loop
// and out of every such call, also when the host runs a message loop of its own inside a later one.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HomeThread.h"
#include "HostCallDepth.h"
#include "IVPWebBrowserCallBack.h"
#include "VPHostUIHandlerSink.h"
#include "VPWebBrowserEventDefaultSink.h"
#include "atl/ComPtr.h"
#include "vpbase/RefCountedThreadSafe.h"
#include "webbrowser/IVPWebBrowser.h"
#include "webcontrol/WebBrowser2.h"

class VPWebBrowserImpl;

struct VPWebBrowserImplTraits {
  // Waits for the end of the calls into the host under way.
  static void Destruct(const VPWebBrowserImpl* impl);
};

class VPWebBrowserImpl final : public base::RefCountedThreadSafe<VPWebBrowserImpl, VPWebBrowserImplTraits>,
                               public IVPWebBrowserCallBack {
 public:
  // `owner` is handed to the external object with every page-script call until ClearOwner; `home`
  // is the thread the browser works on (null: the caller's, whichever it is).
  VPWebBrowserImpl(IVPWebBrowser* owner, base::scoped_refptr<HomeThread> home);

  void ClearOwner() { m_owner.store(nullptr); }
  // Any thread.
  base::scoped_refptr<HomeThread> Home() const;

  HRESULT CreateBrowser(HWND parent);
  HRESULT AttachBrowser(HWND host);
  HRESULT DestroyBrowser();
  HRESULT Navigate(const std::u16string& url, int flags, const std::u16string& targetFrame,
                   const std::u16string& headers, const std::vector<BYTE>& postData);
  HRESULT Navigate2(const std::u16string& url, int flags, const std::u16string& targetFrame,
                    const std::u16string& headers, const std::vector<BYTE>& postData);
  HRESULT Stop();
  HRESULT Quit();
  HRESULT SetVisible(bool visible);
  HRESULT GetVisible(bool* visible);
  HRESULT GetLocationURL(std::u16string* url);
  HRESULT GetAgent(std::u16string* agent);
  HRESULT Refresh2(unsigned level);
  HRESULT GoBack();
  HRESULT GoForward();
  HRESULT TranslateAcceleratorW(MSG* message);
  HRESULT SetScrollBar(bool show);
  HRESULT SetExtraData(int value);
  HRESULT DisableScriptWarning(bool silent);
  HRESULT GetBrowserHostWnd(HWND* window);
  HRESULT GetBrowserWnd(HWND* window);
  HRESULT MoveWindow(int x, int y, int width, int height, BOOL repaint);
  HRESULT BringWindowToTop();
  HRESULT ShowWindow(int command);
  HRESULT SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, unsigned flags);
  HRESULT ExecuteScript(const std::u16string& script);
  HRESULT ExecuteScriptFuntion(const std::u16string& name, const std::vector<std::u16string>& arguments,
                               std::u16string* result);
  HRESULT AdviseExternal(IUnknown* external);
  HRESULT UnAdviseExternal(IUnknown* external);
  HRESULT AdviseEventSink(IUnknown* sink, DWORD* cookie);
  HRESULT UnAdviseEventSink(DWORD cookie);
  HRESULT AdviseSimpleEventSink(IWebBrowserEvent* target);
  HRESULT UnAdviseSimpleEventSink();
  // IWebBrowser2 from the control itself, other ids from the control the host holds.
  HRESULT QueryControlInterface(REFIID iid, void** object);
  int ForwardMsg(MSG* message);
  // Any thread.
  int CanGoForward() const { return m_forwardEnabled.load(); }
  int CanGoBack() const { return m_backEnabled.load(); }

  void SetBackEnabled(bool enabled) override;
  void SetForwardEnabled(bool enabled) override;

 private:
  friend struct VPWebBrowserImplTraits;
  ~VPWebBrowserImpl();

  // One create or attach: the window that holds the control, and the control.
  struct VPBrowserHost {
    HWND window = nullptr;
    CComPtr<IWebBrowser2> control;
    bool attached = false;
    bool ready = false;
    std::thread::id ownerThread;
  };

  HRESULT MakeControl(HWND window, bool attached);
  void FinishCreation();
  // A control made on another thread than the home: that thread is the browser's from now on.
  void AdoptThisThread();
  void TearDownHost();
  // Posts the deletion to the home thread's loop, after a release inside a call into the host; it
  // is put off again when the loop runs inside a later call.
  void DeleteFromLoop();
  // The control, held for the caller, when called on the thread that made it; null otherwise or
  // without one.
  CComPtr<IWebBrowser2> ControlForThisThread() const;
  HRESULT NavigateWith(VARIANT* url, BSTR urlText, int flags, const std::u16string& targetFrame,
                       const std::u16string& headers, const std::vector<BYTE>& postData);
  // Tells the control that the UI handler's answer to GetExternal changed.
  void RefreshPageExternal();
  HRESULT LookUpName(std::u16string* name, DISPID* id);
  HRESULT InvokeName(DISPID id, std::vector<std::u16string>* arguments, vp::IVPStringArgW* result);

  mutable std::mutex m_homeLock;  // m_home
  base::scoped_refptr<HomeThread> m_home;
  HostCallDepth m_hostCalls;
  std::unique_ptr<VPBrowserHost> m_host;
  CComPtr<VPHostUIHandlerSink> m_uiHandler;
  CComPtr<IUnknown> m_external;
  VPWebBrowserEventDefaultSink m_eventSink;
  bool m_created = false;
  std::atomic<int> m_forwardEnabled {0};
  std::atomic<int> m_backEnabled {0};
  std::atomic<IVPWebBrowser*> m_owner;
  int m_extraData = 0;
};
