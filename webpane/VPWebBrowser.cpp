/*
 * Creates the facade, ties it to a home thread and carries each interface call to
 * VPWebBrowserImpl. A call goes directly when runsHere says the caller is on that thread, and
 * otherwise through post or wait. post gives the home thread a task that holds its own reference
 * to the implementation and copies of the arguments, so the task may run after the facade is gone.
 * wait also shares a reference-counted Shared block, into which the task writes its value and
 * result. Release deletes the facade on its home thread, and an own-thread browser acquires
 * BrowserThread in Create and releases it in Release.
 */
#include "VPWebBrowser.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BrowserThread.h"
#include "atl/ComPtr.h"
#include "vpbase/Bind.h"
#include "vpbase/Logging.h"

namespace {

// How long wait blocks the caller before answering with a timeout.
constexpr std::int64_t kWaitMs = 2000;

// The state a waited call shares with its task: the task writes only here, the caller reads it
// only after a wait that succeeded.
template <typename Value>
class Shared : public base::RefCountedThreadSafe<Shared<Value>> {
 public:
  // Starts as the caller's *out when one is given, else value-initialised.
  Value value {};
  HRESULT result = S_OK;

 private:
  // The destructor is private, so the block is freed only through its reference count, when the
  // last of caller and task lets go.
  friend struct base::DefaultRefCountedThreadSafeTraits<Shared<Value>>;
  ~Shared() = default;
};

// Null becomes an empty string, so the copies taken for a task never point into the caller's
// buffer.
std::u16string TextOf(const WCHAR* text) { return text == nullptr ? std::u16string() : std::u16string(text); }

std::vector<BYTE> BytesOf(const BYTE* data, int length) {
  // A null buffer or a length of zero or less gives no post data; with a length of 3, exactly
  // three bytes are copied.
  if (data == nullptr || length <= 0) return {};
  return std::vector<BYTE>(data, data + length);
}

// A value nobody reads: for waited calls without an out parameter.
struct None {};

}  // namespace

// An own-thread browser is made only after BrowserThread::Acquire succeeds, and its implementation
// is registered with BrowserThread; Release later calls BrowserThread::Release for it.
VPWebBrowser* VPWebBrowser::Create(bool ownThread) {
  if (ownThread && !BrowserThread::Acquire()) return nullptr;
  auto* browser = new VPWebBrowser(ownThread);
  if (ownThread) BrowserThread::Register(browser->m_impl.get());
  return browser;
}

// The home thread is chosen once, here: ThreadOne for an own-thread browser, else the thread that
// runs this constructor.
VPWebBrowser::VPWebBrowser(bool ownThread)
    : m_ownThread(ownThread),
      m_impl(base::MakeRefCounted<VPWebBrowserImpl>(
        this, ownThread ? HomeThread::ThreadOne() : HomeThread::ThisThread())) {}

VPWebBrowser::~VPWebBrowser() {
  // Page-script calls still on their way pass no browser from now on.
  m_impl->ClearOwner();
  // Unregistering happens while m_impl still points at the registered object. Tasks still queued
  // hold their own references, so the implementation may outlive this facade.
  if (m_ownThread) BrowserThread::Unregister(m_impl.get());
  m_impl = nullptr;
}

HRESULT VPWebBrowser::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IVPWebBrowser || iid == IID_IUnknown) {
    *object = static_cast<IVPWebBrowser*>(this);
    AddRef();
    return S_OK;
  }
  return QueryControlInterface(iid, object);
}

ULONG VPWebBrowser::AddRef() { return m_count.increment(); }

ULONG VPWebBrowser::Release() {
  // Only the drop to zero goes on; any other count is returned as it is.
  const ULONG left = m_count.decrement();
  if (left != 0) return left;
  // Copied before the delete, since the member cannot be read once the object may be gone.
  const bool ownThread = m_ownThread;
  // A browser is destroyed on its thread, where its page lives.
  const base::scoped_refptr<HomeThread> home = m_impl->Home();
  // On the home thread, or with no home thread, the object is deleted at once. Elsewhere the
  // delete is posted, and if the post is refused it happens here on the calling thread.
  const bool posted = home != nullptr && !home->IsCurrent() &&
                      home->Post("VPWebBrowser::Release", base::Bind([browser = this] { delete browser; }));
  if (!posted) delete this;
  // Runs after the delete has happened or been posted, so an own-thread browser releases its
  // thread in either case.
  if (ownThread) BrowserThread::Release();
  return 0;
}

bool VPWebBrowser::runsHere() const {
  // Having no home thread counts as being here, so every call then runs directly.
  const base::scoped_refptr<HomeThread> home = m_impl->Home();
  return home == nullptr || home->IsCurrent();
}

template <typename Work>
HRESULT VPWebBrowser::post(const char* name, Work work) {
  // The task holds its own reference, so the implementation lives until the task has run even if
  // the facade is released first.
  base::scoped_refptr<VPWebBrowserImpl> impl = m_impl;
  // post is reached only after runsHere said no, so Home is not null here. A refused post is only
  // logged, and the caller still gets S_OK.
  if (!m_impl->Home()->Post(name, base::Bind([impl, work] { work(*impl); }))) {
    LOG(WARNING) << name << " is lost: the browser's thread takes no more calls";
  }
  return S_OK;
}

template <typename Value, typename Work>
HRESULT VPWebBrowser::wait(const char* name, Value* out, Work work) {
  // On the home thread, work runs inline with the caller's own out pointer, with no copy and no
  // time limit.
  if (runsHere()) return work(*m_impl, out);
  auto shared = base::MakeRefCounted<Shared<Value>>();
  // The task starts from the caller's value, so an in-out value such as a window handle reaches
  // the implementation unchanged.
  if (out != nullptr) shared->value = *out;
  base::scoped_refptr<VPWebBrowserImpl> impl = m_impl;
  const bool ran = m_impl->Home()->PostAndWait(name,
                                               base::Bind([impl, shared, work, wanted = out != nullptr] {
                                                 // wanted keeps a null out null for the
                                                 // implementation, so work sees the same pointer
                                                 // shape inline and posted.
                                                 shared->result = work(*impl, wanted ? std::addressof(shared->value) : nullptr);
                                               }),
                                               kWaitMs);
  // On timeout *out is left alone; the task may still run later, writing only into shared, which
  // it keeps alive. Example: GetVisible with *visible true waits up to 2000 ms; if the task
  // finishes in time, *visible takes its value, else it stays true and ERROR_TIMEOUT is returned.
  if (!ran) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  if (out != nullptr) *out = shared->value;
  return shared->result;
}

// Create and attach run on the caller's thread unless the browser has its own thread: a control
// made on another thread than the browser's makes that thread the browser's.
HRESULT VPWebBrowser::CreateBrowser(HWND parent) {
  if (!m_ownThread || runsHere()) return m_impl->CreateBrowser(parent);
  // Posted, so the implementation's result is not passed back: the caller gets S_OK.
  return post("VPWebBrowser::CreateBrowser", [parent](VPWebBrowserImpl& impl) { impl.CreateBrowser(parent); });
}

HRESULT VPWebBrowser::AttachBrowser(HWND host) {
  if (!m_ownThread || runsHere()) return m_impl->AttachBrowser(host);
  return post("VPWebBrowser::AttachBrowser", [host](VPWebBrowserImpl& impl) { impl.AttachBrowser(host); });
}

HRESULT VPWebBrowser::DestroyBrowser() {
  // Answers S_OK inline as well as when posted.
  if (runsHere()) {
    m_impl->DestroyBrowser();
    return S_OK;
  }
  return post("VPWebBrowser::DestroyBrowser", [](VPWebBrowserImpl& impl) { impl.DestroyBrowser(); });
}

HRESULT VPWebBrowser::Navigate(const WCHAR* url, int flags, const WCHAR* targetFrame, const WCHAR* headers,
                               const BYTE* postData, int postDataLength) {
  // A null url is refused on every thread; the other texts may be null and become empty.
  if (url == nullptr) return E_INVALIDARG;
  if (runsHere()) {
    return m_impl->Navigate(url, flags, TextOf(targetFrame), TextOf(headers), BytesOf(postData, postDataLength));
  }
  // Each text and the post data are copied into the task, since the caller's buffers need not
  // outlive this return.
  return post("VPWebBrowser::Navigate",
              [url = TextOf(url), flags, target = TextOf(targetFrame), headers = TextOf(headers),
               bytes = BytesOf(postData, postDataLength)](VPWebBrowserImpl& impl) {
                impl.Navigate(url, flags, target, headers, bytes);
              });
}

HRESULT VPWebBrowser::Navigate2(const WCHAR* url, int flags, const WCHAR* targetFrame, const WCHAR* headers,
                                const BYTE* postData, int postDataLength) {
  if (url == nullptr) return E_INVALIDARG;
  if (runsHere()) {
    return m_impl->Navigate2(url, flags, TextOf(targetFrame), TextOf(headers), BytesOf(postData, postDataLength));
  }
  return post("VPWebBrowser::Navigate2",
              [url = TextOf(url), flags, target = TextOf(targetFrame), headers = TextOf(headers),
               bytes = BytesOf(postData, postDataLength)](VPWebBrowserImpl& impl) {
                impl.Navigate2(url, flags, target, headers, bytes);
              });
}

HRESULT VPWebBrowser::Stop() {
  // Stop and Quit wait even off the home thread, so the caller returns only once the
  // implementation has run them or the wait has timed out; the None value carries nothing.
  return wait<None>("VPWebBrowser::Stop", nullptr, [](VPWebBrowserImpl& impl, None*) {
    impl.Stop();
    return S_OK;
  });
}

HRESULT VPWebBrowser::Quit() {
  return wait<None>("VPWebBrowser::Quit", nullptr, [](VPWebBrowserImpl& impl, None*) {
    impl.Quit();
    return S_OK;
  });
}

// Setters like this one post when called off the home thread and return S_OK at once.
HRESULT VPWebBrowser::SetVisible(bool visible) {
  if (runsHere()) {
    m_impl->SetVisible(visible);
    return S_OK;
  }
  return post("VPWebBrowser::SetVisible", [visible](VPWebBrowserImpl& impl) { impl.SetVisible(visible); });
}

HRESULT VPWebBrowser::GetVisible(bool* visible) {
  return wait("VPWebBrowser::GetVisible", visible,
              [](VPWebBrowserImpl& impl, bool* value) { return impl.GetVisible(value); });
}

HRESULT VPWebBrowser::GetLocationURL(vp::IVPStringArgW* url) {
  std::u16string text;
  // The text is read into a local string and handed to the caller's string argument only on
  // success, so a timeout leaves that argument untouched.
  const HRESULT result = wait("VPWebBrowser::GetLocationURL", &text, [](VPWebBrowserImpl& impl, std::u16string* value) {
    impl.GetLocationURL(value);
    return S_OK;
  });
  if (SUCCEEDED(result) && url != nullptr) url->assign(text.c_str(), -1);
  return result;
}

HRESULT VPWebBrowser::GetAgent(vp::IVPStringArgW* agent) {
  std::u16string text;
  const HRESULT result = wait("VPWebBrowser::GetAgent", &text, [](VPWebBrowserImpl& impl, std::u16string* value) {
    impl.GetAgent(value);
    return S_OK;
  });
  if (SUCCEEDED(result) && agent != nullptr) agent->assign(text.c_str(), -1);
  return result;
}

HRESULT VPWebBrowser::Refresh2(unsigned level) {
  if (runsHere()) return m_impl->Refresh2(level);
  return post("VPWebBrowser::Refresh2", [level](VPWebBrowserImpl& impl) { impl.Refresh2(level); });
}

HRESULT VPWebBrowser::GoBack() {
  if (runsHere()) return m_impl->GoBack();
  return post("VPWebBrowser::GoBack", [](VPWebBrowserImpl& impl) { impl.GoBack(); });
}

HRESULT VPWebBrowser::GoForward() {
  if (runsHere()) return m_impl->GoForward();
  return post("VPWebBrowser::GoForward", [](VPWebBrowserImpl& impl) { impl.GoForward(); });
}

HRESULT VPWebBrowser::TranslateAcceleratorW(MSG* message) {
  // On the home thread a null message goes straight to the implementation; only the off-thread
  // path checks it.
  if (runsHere()) return m_impl->TranslateAcceleratorW(message);
  if (message == nullptr) return E_POINTER;
  // The message is captured by value, as after a timeout the task may run when the caller's MSG is
  // gone. The implementation gets the task's own copy, so nothing it changes reaches the caller.
  return wait<None>("VPWebBrowser::TranslateAcceleratorW", nullptr, [copy = *message](VPWebBrowserImpl& impl, None*) {
    MSG own = copy;
    return impl.TranslateAcceleratorW(&own);
  });
}

HRESULT VPWebBrowser::SetScrollBar(bool show) {
  if (runsHere()) {
    m_impl->SetScrollBar(show);
    return S_OK;
  }
  return post("VPWebBrowser::SetScrollBar", [show](VPWebBrowserImpl& impl) { impl.SetScrollBar(show); });
}

HRESULT VPWebBrowser::SetExtraData(int value) {
  if (runsHere()) {
    m_impl->SetExtraData(value);
    return S_OK;
  }
  return post("VPWebBrowser::SetExtraData", [value](VPWebBrowserImpl& impl) { impl.SetExtraData(value); });
}

HRESULT VPWebBrowser::DisableScriptWarning(bool silent) {
  if (runsHere()) return m_impl->DisableScriptWarning(silent);
  return post("VPWebBrowser::DisableScriptWarning",
              [silent](VPWebBrowserImpl& impl) { impl.DisableScriptWarning(silent); });
}

HRESULT VPWebBrowser::GetBrowserHostWnd(HWND* window) {
  // Null is refused before any thread switch; the handle's value goes in and comes back through
  // wait.
  if (window == nullptr) return E_POINTER;
  return wait("VPWebBrowser::GetBrowserHostWnd", window,
              [](VPWebBrowserImpl& impl, HWND* value) { return impl.GetBrowserHostWnd(value); });
}

HRESULT VPWebBrowser::GetBrowserWnd(HWND* window) {
  if (window == nullptr) return E_POINTER;
  return wait("VPWebBrowser::GetBrowserWnd", window,
              [](VPWebBrowserImpl& impl, HWND* value) { return impl.GetBrowserWnd(value); });
}

HRESULT VPWebBrowser::GetReservedFlag(bool* flag) {
  // Always false with S_OK, with no call to the implementation.
  if (flag != nullptr) *flag = false;
  return S_OK;
}

HRESULT VPWebBrowser::SetReservedValue(int) { return S_OK; }

HRESULT VPWebBrowser::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  if (runsHere()) return m_impl->MoveWindow(x, y, width, height, repaint);
  return post("VPWebBrowser::MoveWindow", [x, y, width, height, repaint](VPWebBrowserImpl& impl) {
    impl.MoveWindow(x, y, width, height, repaint);
  });
}

HRESULT VPWebBrowser::BringWindowToTop() {
  if (runsHere()) return m_impl->BringWindowToTop();
  return post("VPWebBrowser::BringWindowToTop", [](VPWebBrowserImpl& impl) { impl.BringWindowToTop(); });
}

HRESULT VPWebBrowser::ShowWindow(int command) {
  if (runsHere()) return m_impl->ShowWindow(command);
  return post("VPWebBrowser::ShowWindow", [command](VPWebBrowserImpl& impl) { impl.ShowWindow(command); });
}

HRESULT VPWebBrowser::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, unsigned flags) {
  if (runsHere()) return m_impl->SetWindowPos(insertAfter, x, y, cx, cy, flags);
  return post("VPWebBrowser::SetWindowPos", [insertAfter, x, y, cx, cy, flags](VPWebBrowserImpl& impl) {
    impl.SetWindowPos(insertAfter, x, y, cx, cy, flags);
  });
}

HRESULT VPWebBrowser::ExecuteScript(const WCHAR* script) {
  if (runsHere()) return m_impl->ExecuteScript(TextOf(script));
  return post("VPWebBrowser::ExecuteScript",
              [text = TextOf(script)](VPWebBrowserImpl& impl) { impl.ExecuteScript(text); });
}

HRESULT VPWebBrowser::ExecuteScriptFuntion(std::u16string* name, std::vector<std::u16string>* arguments,
                                           std::u16string* result) {
  // Name and arguments are copied before waiting, as the task may outlive a timed-out call; null
  // inputs become empty. A null result reaches the implementation as null.
  const std::u16string function = name == nullptr ? std::u16string() : *name;
  const std::vector<std::u16string> values = arguments == nullptr ? std::vector<std::u16string>() : *arguments;
  return wait("VPWebBrowser::ExecuteScriptFuntion", result,
              [function, values](VPWebBrowserImpl& impl, std::u16string* value) {
                return impl.ExecuteScriptFuntion(function, values, value);
              });
}

HRESULT VPWebBrowser::AdviseExternal(IUnknown* external) {
  // The task holds its own reference to the external object for as long as it exists.
  return wait<None>("VPWebBrowser::AdviseExternal", nullptr,
                    [held = CComPtr<IUnknown>(external)](VPWebBrowserImpl& impl, None*) {
                      impl.AdviseExternal(held);
                      return S_OK;
                    });
}

HRESULT VPWebBrowser::UnAdviseExternal(IUnknown* external) {
  return wait<None>("VPWebBrowser::UnAdviseExternal", nullptr,
                    [held = CComPtr<IUnknown>(external)](VPWebBrowserImpl& impl, None*) {
                      impl.UnAdviseExternal(held);
                      return S_OK;
                    });
}

HRESULT VPWebBrowser::AdviseEventSink(IUnknown* sink, DWORD* cookie) {
  return wait("VPWebBrowser::AdviseEventSink", cookie,
              [held = CComPtr<IUnknown>(sink)](VPWebBrowserImpl& impl, DWORD* value) {
                // With a null cookie the implementation still gets somewhere to write, and the
                // value written there goes nowhere.
                DWORD ignored = 0;
                return impl.AdviseEventSink(held, value != nullptr ? value : &ignored);
              });
}

HRESULT VPWebBrowser::UnAdviseEventSink(DWORD cookie) {
  return wait<None>("VPWebBrowser::UnAdviseEventSink", nullptr,
                    [cookie](VPWebBrowserImpl& impl, None*) { return impl.UnAdviseEventSink(cookie); });
}

HRESULT VPWebBrowser::AdviseSimpleEventSink(IWebBrowserEvent* sink) {
  return wait<None>("VPWebBrowser::AdviseSimpleEventSink", nullptr,
                    [held = CComPtr<IWebBrowserEvent>(sink)](VPWebBrowserImpl& impl, None*) {
                      return impl.AdviseSimpleEventSink(held);
                    });
}

HRESULT VPWebBrowser::UnAdviseSimpleEventSink() {
  // Removing the simple sink is posted, while adding it is waited for.
  if (runsHere()) return m_impl->UnAdviseSimpleEventSink();
  return post("VPWebBrowser::UnAdviseSimpleEventSink", [](VPWebBrowserImpl& impl) { impl.UnAdviseSimpleEventSink(); });
}

HRESULT VPWebBrowser::QueryControlInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // The control is asked on its thread, where the browser may free it: the answer comes back held.
  CComPtr<IUnknown> answer;
  // answer rides in the shared block, which holds a reference for as long as it lives.
  const HRESULT result = wait("VPWebBrowser::QueryControlInterface", std::addressof(answer),
                              [wanted = iid](VPWebBrowserImpl& impl, CComPtr<IUnknown>* value) {
                                void* found = nullptr;
                                const HRESULT asked = impl.QueryControlInterface(wanted, &found);
                                // Attach takes over the reference the implementation returned
                                // without adding another.
                                value->Attach(static_cast<IUnknown*>(found));
                                return asked;
                              });
  // On timeout *object is not written; a reference the late task finds is released with the shared
  // block.
  if (result == HRESULT_FROM_WIN32(ERROR_TIMEOUT)) return result;
  *object = answer.Detach();
  // On any other outcome *object is set, to null when nothing was found, and the caller owns the
  // reference.
  return result;
}

int VPWebBrowser::ForwardMsg(MSG* message) {
  if (runsHere()) return m_impl->ForwardMsg(message);
  if (message == nullptr) return 0;
  // Posted with a copy of the message, and 0 is returned whatever the implementation would answer.
  post("VPWebBrowser::ForwardMsg", [copy = *message](VPWebBrowserImpl& impl) {
    MSG own = copy;
    impl.ForwardMsg(&own);
  });
  return 0;
}

// Both history queries read the implementation directly on the calling thread, with no posting.
int VPWebBrowser::CanGoForward() { return m_impl->CanGoForward(); }

int VPWebBrowser::CanGoBack() { return m_impl->CanGoBack(); }
