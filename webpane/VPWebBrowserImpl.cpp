/*
 * Carries out IVPWebBrowser's operations on a WebBrowser control hosted through ATL. CreateBrowser
 * or AttachBrowser first builds a VPBrowserHost through MakeControl. FinishCreation then installs
 * a UI handler whose delegates send page-script name lookups and calls to the host's external
 * object, and makes the current thread the browser's home. Most control operations go through
 * ControlForThisThread, so they fail with E_FAIL on any other thread than the one that made the
 * control, or before the control is ready. Calls into the host are counted in m_hostCalls, and a
 * last release during one of them defers deletion to a task posted on the home thread's loop.
 */
#include "VPWebBrowserImpl.h"

#include "BrowserThread.h"
#include "WebExternalNames.h"
#include "atl/AxWin.h"
#include "webbrowser/IVPWebBrowserExternal.h"
#include "com/ConnectionPoint.h"
#include "com/DispatchArguments.h"
#include "com/OleControl.h"
#include "com/SafeArray.h"
#include "user/GuiApplication.h"
#include "user/MessageQueue.h"
#include "user/Placement.h"
#include "user/Window.h"
#include "vpbase/Bind.h"
#include "vpbase/Logging.h"
#include "webcontrol/HtmlDocument2.h"
#include "webcontrol/RegisterWebBrowser.h"
#include "webcontrol/WebExternalMembers.h"

namespace {

// The ProgID handed to the ATL host to create the WebBrowser control.
constexpr char16_t kControlName[] = u"Shell.Explorer";
constexpr int kNoCacheFlag = 4;                // what flags -1 stands for: no reading from the cache

// A VARIANT that clears itself.
class Variant {
 public:
  Variant() { VariantInit(&m_value); }
  ~Variant() { VariantClear(&m_value); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;

  VARIANT* get() { return &m_value; }
  VARIANT* operator->() { return &m_value; }

  // Clears any earlier value first, so a reused Variant releases what it held. The new BSTR is
  // then owned here and freed by VariantClear in the destructor.
  void setText(const std::u16string& text) {
    VariantClear(&m_value);
    m_value.vt = VT_BSTR;
    m_value.bstrVal = winport::AllocBstr(text);
  }
  // Empty text stays an empty VARIANT.
  void setTextUnlessEmpty(const std::u16string& text) {
    if (!text.empty()) setText(text);
  }

 private:
  VARIANT m_value;
};

// A BSTR that frees itself.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::u16string& text) : m_text(winport::AllocBstr(text)) {}
  ~Bstr() { SysFreeString(m_text); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  BSTR get() const { return m_text; }
  // Hands the slot to a COM getter, which fills it; freeing stays with the destructor.
  BSTR* out() { return &m_text; }

 private:
  BSTR m_text = nullptr;
};

// Finds the ATL host object behind an AtlAxWin window. The result is null when the window has no
// host or the host lacks IAxWinHostWindow, and callers test it to choose a fallback.
CComPtr<IAxWinHostWindow> HostOf(HWND window) {
  CComPtr<IUnknown> unknown;
  CComPtr<IAxWinHostWindow> host;
  if (SUCCEEDED(AtlAxGetHost(window, &unknown))) unknown.QueryInterface(IID_IAxWinHostWindow, &host);
  return host;
}

// QueryInterface with a null guard: a null object and a failed query both give a null pointer, so
// the chains below need to test only the result.
template <typename Interface>
CComPtr<Interface> Query(IUnknown* object, REFIID iid) {
  CComPtr<Interface> result;
  if (object != nullptr) object->QueryInterface(iid, reinterpret_cast<void**>(&result));
  return result;
}

// Null when there is no control (for example, off its thread), when get_Document fails, when no
// document is loaded yet, or when the document is not HTML. GetAgent and the script methods rely
// on this to return E_FAIL.
CComPtr<IHTMLDocument2> DocumentOf(const CComPtr<IWebBrowser2>& control) {
  CComPtr<IDispatch> document;
  if (control == nullptr || FAILED(control->get_Document(&document)) || document == nullptr) return nullptr;
  return Query<IHTMLDocument2>(document, IID_IHTMLDocument2);
}

// Pages live only on the application's thread; there the application is made when missing.
bool OnPageThread() {
  if (winport::EnsureGuiApplication() != nullptr) return true;
  LOG(ERROR) << "browser not made: web pages live only on the thread of the process's QApplication";
  return false;
}

}  // namespace

// Reached when the last reference goes. A deferred release leaves the object whole, so a control
// event or page-script call still on the stack can finish using it.
void VPWebBrowserImplTraits::Destruct(const VPWebBrowserImpl* impl) {
  // The base passes a const pointer, but both deferring and deleting need the mutable object.
  auto* browser = const_cast<VPWebBrowserImpl*>(impl);
  if (browser->m_hostCalls.deferRelease()) return;  // DeleteFromLoop once the calls are over
  delete browser;
}

// m_hostCalls receives the deletion callback here. The embedded sink is given a raw back pointer
// and the same counter, so every event it forwards counts as a call into the host.
VPWebBrowserImpl::VPWebBrowserImpl(IVPWebBrowser* owner, base::scoped_refptr<HomeThread> home)
    : m_home(std::move(home)), m_hostCalls([this] { DeleteFromLoop(); }), m_owner(owner) {
  m_eventSink.setOwner(this);
  m_eventSink.setHostCalls(&m_hostCalls);
}

// Order matters. The sink loses its owner before the control is torn down. Then the event target
// and the external object are dropped, and the UI handler's delegates, which capture this, are
// cleared. The home thread is closed last.
VPWebBrowserImpl::~VPWebBrowserImpl() {
  m_eventSink.setOwner(nullptr);
  DestroyBrowser();
  m_eventSink.setTarget(nullptr);
  m_external.Release();
  if (m_uiHandler != nullptr) m_uiHandler->clearDelegates();
  m_uiHandler.Release();
  if (base::scoped_refptr<HomeThread> home = Home()) home->Close();
}

void VPWebBrowserImpl::DeleteFromLoop() {
  const base::scoped_refptr<HomeThread> home = Home();
  // The loop that runs the deletion may be one the host runs inside its next call into it (a
  // window or a message box for a new page): asked again then, it waits for that call's end.
  if (home != nullptr && home->Post("VPWebBrowserImpl::Delete",
                                    base::Bind([browser = this] { VPWebBrowserImplTraits::Destruct(browser); }))) {
    return;
  }
  // Freed here, it would be used again by the control as its call unwinds.
  LOG(ERROR) << "a browser released inside an event stays behind: its thread takes no more tasks";
}

base::scoped_refptr<HomeThread> VPWebBrowserImpl::Home() const {
  // Copied under the lock because AdoptThisThread may swap m_home on the thread that made the
  // control while other threads read it.
  std::lock_guard<std::mutex> hold(m_homeLock);
  return m_home;
}

// Does nothing when the home is already the current thread. Otherwise the current thread becomes
// home, and the previous home is closed after the lock is released, so Close never runs while
// m_homeLock is held.
void VPWebBrowserImpl::AdoptThisThread() {
  base::scoped_refptr<HomeThread> home = Home();
  if (home != nullptr && home->IsCurrent()) return;
  home = HomeThread::ThisThread();
  {
    std::lock_guard<std::mutex> hold(m_homeLock);
    std::swap(home, m_home);
  }
  if (home != nullptr) home->Close();
}

CComPtr<IWebBrowser2> VPWebBrowserImpl::ControlForThisThread() const {
  // Keeps calls on the control to the thread that created it; a half-made host, with ready still
  // false, also yields null.
  if (!m_host || !m_host->ready || m_host->ownerThread != std::this_thread::get_id()) return nullptr;
  return m_host->control;
}

HRESULT VPWebBrowserImpl::CreateBrowser(HWND parent) {
  // A browser already shown stays as it is; a half-made one goes before the new one comes.
  if (m_host && m_host->ready) return S_OK;
  TearDownHost();
  // Any earlier host is already gone by now, so a failure here leaves no browser at all.
  if (parent == nullptr || !IsWindow(parent) || !OnPageThread() || !AtlAxWinInit()) return E_FAIL;
  // The child fills the parent's client area; if GetClientRect fails, the rect stays zero and the
  // window is made empty.
  RECT client {0, 0, 0, 0};
  GetClientRect(parent, &client);
  const HWND window = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kAtlAxWinClassName, nullptr, WS_CHILD | WS_VISIBLE, client.left,
                                      client.top, client.right - client.left, client.bottom - client.top, parent,
                                      nullptr, nullptr, nullptr);
  if (window == nullptr) return E_FAIL;
  const HRESULT made = MakeControl(window, false);
  // Cleared once the control is made, whether or not that worked, so the parent is notified of
  // this window's later events, such as its destruction.
  SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_NOPARENTNOTIFY));
  if (FAILED(made)) {
    // MakeControl sets m_host even when it fails. It is reset before the window is destroyed so
    // that no half-made host points at a dead window.
    m_host.reset();
    DestroyWindow(window);
    return E_FAIL;
  }
  FinishCreation();
  return S_OK;
}

// Like CreateBrowser, but puts the control into the caller's window. That window is kept on
// failure and on teardown; only the host record is dropped.
HRESULT VPWebBrowserImpl::AttachBrowser(HWND host) {
  if (m_host && m_host->ready) return S_OK;
  TearDownHost();
  if (host == nullptr || !IsWindow(host) || !OnPageThread()) return E_FAIL;
  if (FAILED(MakeControl(host, true))) {
    m_host.reset();
    return E_FAIL;
  }
  FinishCreation();
  return S_OK;
}

// Records the host before creating the control, so TearDownHost and the failure paths can see the
// window even if creation fails. A window that already carries an ATL host gets the control
// through that host; otherwise AtlAxCreateControlEx makes one.
HRESULT VPWebBrowserImpl::MakeControl(HWND window, bool attached) {
  webcontrol::RegisterWebBrowserClass();
  m_host = std::make_unique<VPBrowserHost>();
  m_host->window = window;
  m_host->attached = attached;
  CComPtr<IUnknown> control;
  HRESULT result = E_FAIL;
  if (CComPtr<IAxWinHostWindow> host = HostOf(window)) {
    result = host->CreateControlEx(kControlName, window, nullptr, &control, IID_NULL, nullptr);
  } else {
    result = AtlAxCreateControlEx(kControlName, window, nullptr, nullptr, &control, IID_NULL, nullptr);
  }
  // The control must offer IWebBrowser2; any other object counts as a failure.
  if (SUCCEEDED(result)) result = control.QueryInterface(IID_IWebBrowser2, &m_host->control);
  if (FAILED(result)) {
    // On failure the window's host is emptied of whatever control it holds, so no part-made
    // control is left inside.
    if (CComPtr<IAxWinHostWindow> host = HostOf(window)) host->AttachControl(nullptr, window);
    return result;
  }
  // ready and ownerThread are set only on full success; until then ControlForThisThread returns
  // null.
  m_host->ready = true;
  m_host->ownerThread = std::this_thread::get_id();
  // Nothing dropped onto the page navigates it.
  m_host->control->put_RegisterAsDropTarget(VARIANT_FALSE);
  // The control must be told which members window.external has.
  if (CComPtr<IWebExternalMembers> members = Query<IWebExternalMembers>(m_host->control, IID_IWebExternalMembers)) {
    const std::vector<const char16_t*>& names = webpane::WebExternalNames();
    members->SetExternalMembers(names.data(), static_cast<UINT>(names.size()));
  }
  return S_OK;
}

// Builds a fresh UI handler whose delegates capture this. The old handler's delegates are cleared
// before it is replaced, so a handler still referenced elsewhere no longer calls into this object.
// m_created is set, and the thread adopted as home, only once the control is in place.
void VPWebBrowserImpl::FinishCreation() {
  CComPtr<VPHostUIHandlerSink> handler;
  handler.Attach(new VPHostUIHandlerSink());
  handler->setDelegates([this](std::u16string* name, DISPID* id) { return LookUpName(name, id); },
                        [this](DISPID id, std::vector<std::u16string>* arguments, vp::IVPStringArgW* result) {
                          return InvokeName(id, arguments, result);
                        });
  if (m_uiHandler != nullptr) m_uiHandler->clearDelegates();
  m_uiHandler = handler;
  if (CComPtr<IAxWinHostWindow> host = HostOf(m_host->window)) host->SetExternalUIHandler(m_uiHandler);
  m_created = true;
  AdoptThisThread();
}

void VPWebBrowserImpl::TearDownHost() {
  if (!m_host) return;
  // The host is moved out first, so m_host is already null while the control is stopped and quit,
  // and ControlForThisThread finds no control during that time.
  const std::unique_ptr<VPBrowserHost> host = std::move(m_host);
  // The control's connections go with it.
  m_eventSink.setCookie(0);
  // Stop and Quit are called only on the thread that made the control; from any other thread the
  // control is just released along with the host.
  if (host->control != nullptr && host->ownerThread == std::this_thread::get_id()) {
    VARIANT_BOOL busy = VARIANT_FALSE;
    if (SUCCEEDED(host->control->get_Busy(&busy)) && busy != VARIANT_FALSE) host->control->Stop();
    host->control->Quit();
  }
  if (host->attached) {
    // The caller's window stays; the control in it goes.
    if (CComPtr<IAxWinHostWindow> axHost = HostOf(host->window)) axHost->AttachControl(nullptr, host->window);
  } else if (IsWindow(host->window)) {
    DestroyWindow(host->window);
  }
}

// Turns off page script's access to the external object and detaches the UI handler before the
// control goes. Returns S_OK even when there is no browser.
HRESULT VPWebBrowserImpl::DestroyBrowser() {
  if (m_uiHandler != nullptr) m_uiHandler->setExternalEnabled(false);
  if (m_host) {
    if (CComPtr<IAxWinHostWindow> host = HostOf(m_host->window)) host->SetExternalUIHandler(nullptr);
  }
  m_created = false;
  TearDownHost();
  return S_OK;
}

// Shared body of Navigate and Navigate2: exactly one of url and urlText is non-null, and it
// decides which control method is called. An empty target frame or empty headers go as empty
// VARIANTs.
HRESULT VPWebBrowserImpl::NavigateWith(VARIANT* url, BSTR urlText, int flags, const std::u16string& targetFrame,
                                       const std::u16string& headers, const std::vector<BYTE>& postData) {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  if (control == nullptr) return E_FAIL;
  Variant target;
  target.setTextUnlessEmpty(targetFrame);
  Variant headerText;
  headerText.setTextUnlessEmpty(headers);
  Variant empty;
  if (postData.empty()) {
    // Flags take effect only together with post data.
    return url != nullptr ? control->Navigate2(url, empty.get(), target.get(), empty.get(), headerText.get())
                          : control->Navigate(urlText, empty.get(), target.get(), empty.get(), headerText.get());
  }
  // With post data, flags of -1 become kNoCacheFlag; any other value passes unchanged, so flags 0
  // stays 0.
  Variant flagValue;
  flagValue->vt = VT_I4;
  flagValue->lVal = flags == -1 ? kNoCacheFlag : flags;
  Variant post;
  // A one-dimensional byte SAFEARRAY with lower bound 0; for 3 bytes it holds indices 0 to 2.
  SAFEARRAYBOUND bound {static_cast<ULONG>(postData.size()), 0};
  SAFEARRAY* bytes = SafeArrayCreate(VT_UI1, 1, &bound);
  if (bytes == nullptr) return E_OUTOFMEMORY;
  for (LONG i = 0; i < static_cast<LONG>(postData.size()); ++i) {
    BYTE value = postData[static_cast<std::size_t>(i)];
    SafeArrayPutElement(bytes, &i, &value);
  }
  // post now owns the array, so its destructor frees the array after the call.
  post->vt = VT_ARRAY | VT_UI1;
  post->parray = bytes;
  return url != nullptr ? control->Navigate2(url, flagValue.get(), target.get(), post.get(), headerText.get())
                        : control->Navigate(urlText, flagValue.get(), target.get(), post.get(), headerText.get());
}

HRESULT VPWebBrowserImpl::Navigate(const std::u16string& url, int flags, const std::u16string& targetFrame,
                                   const std::u16string& headers, const std::vector<BYTE>& postData) {
  // An empty URL fails before any VARIANT or BSTR is made.
  if (url.empty()) return E_FAIL;
  // Navigate takes the URL as a BSTR, whereas Navigate2 takes a VARIANT holding one.
  Bstr text(url);
  return NavigateWith(nullptr, text.get(), flags, targetFrame, headers, postData);
}

HRESULT VPWebBrowserImpl::Navigate2(const std::u16string& url, int flags, const std::u16string& targetFrame,
                                    const std::u16string& headers, const std::vector<BYTE>& postData) {
  if (url.empty()) return E_FAIL;
  Variant address;
  address.setText(url);
  return NavigateWith(address.get(), nullptr, flags, targetFrame, headers, postData);
}

// Stops only a busy control; an idle one is left alone, and S_OK is returned either way.
HRESULT VPWebBrowserImpl::Stop() {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  if (control == nullptr) return E_FAIL;
  VARIANT_BOOL busy = VARIANT_FALSE;
  if (SUCCEEDED(control->get_Busy(&busy)) && busy != VARIANT_FALSE) control->Stop();
  return S_OK;
}

// Unlike TearDownHost, this keeps the host and its window; only the control is told to quit.
HRESULT VPWebBrowserImpl::Quit() {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  if (control == nullptr) return E_FAIL;
  Stop();
  control->Quit();
  return S_OK;
}

HRESULT VPWebBrowserImpl::SetVisible(bool visible) {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  if (control == nullptr) return E_FAIL;
  control->put_Visible(visible ? VARIANT_TRUE : VARIANT_FALSE);
  // The host may have destroyed the browser in the visibility event.
  if (m_host && !m_host->attached && IsWindow(m_host->window)) {
    ::ShowWindow(m_host->window, visible ? SW_SHOWNORMAL : SW_HIDE);
  }
  return S_OK;
}

// visible may be null. If get_Visible fails, false is reported and its HRESULT is returned.
HRESULT VPWebBrowserImpl::GetVisible(bool* visible) {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  if (control == nullptr) return E_FAIL;
  VARIANT_BOOL value = VARIANT_FALSE;
  const HRESULT result = control->get_Visible(&value);
  if (visible != nullptr) *visible = value == VARIANT_TRUE;
  return result;
}

HRESULT VPWebBrowserImpl::GetLocationURL(std::u16string* url) {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  if (control == nullptr) return E_FAIL;
  Bstr location;
  const HRESULT result = control->get_LocationURL(location.out());
  // url is left untouched when the call fails or yields a null BSTR.
  if (SUCCEEDED(result) && location.get() != nullptr) *url = winport::BstrText(location.get());
  return result;
}

// Reads navigator.userAgent from the page's window and returns it as an HTTP header line, so an
// agent "abc" becomes "User-Agent: abc\r\n". Fails without a loaded HTML document.
HRESULT VPWebBrowserImpl::GetAgent(std::u16string* agent) {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  CComPtr<IHTMLDocument2> document = DocumentOf(control);
  if (document == nullptr) return E_FAIL;
  CComPtr<IHTMLWindow2> window;
  HRESULT result = document->get_parentWindow(&window);
  if (FAILED(result)) return result;
  CComPtr<IOmNavigator> navigator;
  result = window->get_clientInformation(&navigator);
  if (FAILED(result)) return result;
  Bstr text;
  result = navigator->get_userAgent(text.out());
  if (SUCCEEDED(result)) *agent = u"User-Agent: " + winport::BstrText(text.get()) + u"\r\n";
  return result;
}

HRESULT VPWebBrowserImpl::Refresh2(unsigned level) {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  if (control == nullptr) return E_FAIL;
  Variant value;
  value->vt = VT_I4;
  // The level is passed to the control unchanged, as a VT_I4.
  value->lVal = static_cast<LONG>(level);
  return control->Refresh2(value.get());
}

HRESULT VPWebBrowserImpl::GoBack() {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  return control == nullptr ? E_FAIL : control->GoBack();
}

HRESULT VPWebBrowserImpl::GoForward() {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  return control == nullptr ? E_FAIL : control->GoForward();
}

// The control's in-place active object sees the message first, and its result, S_OK when it
// handled the key, is returned.
HRESULT VPWebBrowserImpl::TranslateAcceleratorW(MSG* message) {
  CComPtr<IOleInPlaceActiveObject> active =
    Query<IOleInPlaceActiveObject>(ControlForThisThread(), IID_IOleInPlaceActiveObject);
  return active == nullptr ? E_FAIL : active->TranslateAccelerator(message);
}

// Only the UI handler records this; with no handler yet, the setting is dropped and S_OK still
// returned.
HRESULT VPWebBrowserImpl::SetScrollBar(bool show) {
  if (m_uiHandler != nullptr) m_uiHandler->setScrollBar(show);
  return S_OK;
}

// Stored and handed to the external object with every page-script call in InvokeName.
HRESULT VPWebBrowserImpl::SetExtraData(int value) {
  m_extraData = value;
  return S_OK;
}

HRESULT VPWebBrowserImpl::DisableScriptWarning(bool silent) {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  return control == nullptr ? E_FAIL : control->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE);
}

// Reads only the host record and does not need the control's thread.
HRESULT VPWebBrowserImpl::GetBrowserHostWnd(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = m_host ? m_host->window : nullptr;
  return m_host ? S_OK : E_FAIL;
}

// Asks the control's SID_SWebBrowserApp service for the control's own window. S_OK comes back with
// *window null when called off the control's thread or when the service is missing.
HRESULT VPWebBrowserImpl::GetBrowserWnd(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = nullptr;
  if (!m_host) return E_FAIL;
  CComPtr<IServiceProvider> services = Query<IServiceProvider>(ControlForThisThread(), IID_IServiceProvider);
  CComPtr<IOleWindow> own;
  if (services != nullptr &&
      SUCCEEDED(services->QueryService(SID_SWebBrowserApp, IID_IOleWindow, reinterpret_cast<void**>(&own)))) {
    own->GetWindow(window);
  }
  return S_OK;
}

// This method and the window methods after it act on the host window, not on the control, and skip
// the thread check that ControlForThisThread makes.
HRESULT VPWebBrowserImpl::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  if (!m_host) return E_FAIL;
  ::MoveWindow(m_host->window, x, y, width, height, repaint);
  return S_OK;
}

HRESULT VPWebBrowserImpl::BringWindowToTop() {
  if (!m_host) return E_FAIL;
  ::BringWindowToTop(m_host->window);
  return S_OK;
}

HRESULT VPWebBrowserImpl::ShowWindow(int command) {
  if (!m_host) return E_FAIL;
  ::ShowWindow(m_host->window, command);
  return S_OK;
}

HRESULT VPWebBrowserImpl::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, unsigned flags) {
  if (!m_host) return E_FAIL;
  ::SetWindowPos(m_host->window, insertAfter, x, y, cx, cy, flags);
  return S_OK;
}

// Runs the text as JavaScript in the page's window; the result VARIANT from execScript is
// discarded.
HRESULT VPWebBrowserImpl::ExecuteScript(const std::u16string& script) {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  CComPtr<IHTMLDocument2> document = DocumentOf(control);
  if (document == nullptr) return E_FAIL;
  CComPtr<IHTMLWindow2> window;
  HRESULT result = document->get_parentWindow(&window);
  if (FAILED(result)) return result;
  Bstr code(script);
  Bstr language(u"JavaScript");
  Variant ignored;
  return window->execScript(code.get(), language.get(), ignored.get());
}

// Looks the function up by name on the document's script object, then calls it as a method with
// each argument passed as a string.
HRESULT VPWebBrowserImpl::ExecuteScriptFuntion(const std::u16string& name, const std::vector<std::u16string>& arguments,
                                               std::u16string* result) {
  const CComPtr<IWebBrowser2> control = ControlForThisThread();
  CComPtr<IHTMLDocument2> document = DocumentOf(control);
  if (document == nullptr) return E_FAIL;
  CComPtr<IDispatch> script;
  HRESULT outcome = document->get_Script(&script);
  if (FAILED(outcome) || script == nullptr) return FAILED(outcome) ? outcome : E_FAIL;
  // Copied because GetIDsOfNames takes a non-const name pointer.
  std::u16string nameCopy = name;
  LPOLESTR names[] = {nameCopy.data()};
  DISPID id = DISPID_UNKNOWN;
  outcome = script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
  if (FAILED(outcome)) return outcome;
  // The arguments go in script order; the dispatch list holds them last first.
  winport::DispatchArguments values;
  for (const std::u16string& argument : arguments) values.addString(argument);
  Variant value;
  outcome = script->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, values.params(), value.get(), nullptr, nullptr);
  // Only a string return value is copied into result; any other type leaves it untouched, while
  // Invoke's outcome is still returned.
  if (value->vt == VT_BSTR && result != nullptr) *result = winport::BstrText(value->bstrVal);
  return outcome;
}

// Ignored without a host or with a null object. Otherwise the object is kept, the handler is
// allowed to hand it out, and the shown page is refreshed.
HRESULT VPWebBrowserImpl::AdviseExternal(IUnknown* external) {
  if (m_host && external != nullptr) {
    if (m_external != external) m_external = external;
    if (m_uiHandler != nullptr) m_uiHandler->setExternalEnabled(true);
    RefreshPageExternal();
  }
  return S_OK;
}

// The argument is not compared with the held object: any non-null pointer drops whatever external
// object is held.
HRESULT VPWebBrowserImpl::UnAdviseExternal(IUnknown* external) {
  if (m_host && external != nullptr) {
    if (m_uiHandler != nullptr) m_uiHandler->setExternalEnabled(false);
    m_external.Release();
    RefreshPageExternal();
  }
  return S_OK;
}

void VPWebBrowserImpl::RefreshPageExternal() {
  // The shown page gets window.external, or loses it, at once: no reload needed.
  CComPtr<IWebExternalMembers> members = Query<IWebExternalMembers>(ControlForThisThread(), IID_IWebExternalMembers);
  if (members != nullptr) members->RefreshExternal();
}

// Advises on DWebBrowserEvents2. A null sink only checks that the connection point exists and
// returns S_OK without a cookie.
HRESULT VPWebBrowserImpl::AdviseEventSink(IUnknown* sink, DWORD* cookie) {
  CComPtr<IConnectionPointContainer> points =
    Query<IConnectionPointContainer>(ControlForThisThread(), IID_IConnectionPointContainer);
  if (points == nullptr) return E_FAIL;
  CComPtr<IConnectionPoint> point;
  HRESULT result = points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point);
  if (FAILED(result)) return result;
  if (sink == nullptr) return S_OK;
  return point->Advise(sink, cookie);
}

// cookie must come from AdviseEventSink on the same control.
HRESULT VPWebBrowserImpl::UnAdviseEventSink(DWORD cookie) {
  CComPtr<IConnectionPointContainer> points =
    Query<IConnectionPointContainer>(ControlForThisThread(), IID_IConnectionPointContainer);
  if (points == nullptr) return E_FAIL;
  CComPtr<IConnectionPoint> point;
  const HRESULT result = points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point);
  return FAILED(result) ? result : point->Unadvise(cookie);
}

// The target is replaced even when the sink is already advised; a nonzero cookie means the
// connection exists, so only the first call advises.
HRESULT VPWebBrowserImpl::AdviseSimpleEventSink(IWebBrowserEvent* target) {
  m_eventSink.setTarget(target);
  if (m_eventSink.cookie() != 0) return S_OK;
  DWORD cookie = 0;
  const HRESULT result = AdviseEventSink(&m_eventSink, &cookie);
  // On failure the target is released, so the sink holds no reference to the host's object.
  if (FAILED(result)) {
    m_eventSink.setTarget(nullptr);
    m_eventSink.setCookie(0);
    return result;
  }
  m_eventSink.setCookie(cookie);
  return result;
}

// The cookie is kept when Unadvise fails, so a later call can try again.
HRESULT VPWebBrowserImpl::UnAdviseSimpleEventSink() {
  m_eventSink.setTarget(nullptr);
  if (m_eventSink.cookie() == 0) return S_OK;
  const HRESULT result = UnAdviseEventSink(m_eventSink.cookie());
  if (SUCCEEDED(result)) m_eventSink.setCookie(0);
  return result;
}

HRESULT VPWebBrowserImpl::QueryControlInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Uses only the host record, so this method makes no thread check of its own.
  VPBrowserHost* host = m_host.get();
  if (host == nullptr) return E_FAIL;
  if (iid == IID_IWebBrowser2 && host->control != nullptr) return host->control->QueryInterface(iid, object);
  CComPtr<IAxWinHostWindow> axHost = HostOf(host->window);
  return axHost == nullptr ? E_FAIL : axHost->QueryControl(iid, object);
}

// Returns 1 when the host window reports the forwarded message handled, else 0; it also returns 0
// when there is no host.
int VPWebBrowserImpl::ForwardMsg(MSG* message) {
  if (!m_host) return 0;
  return SendMessageW(m_host->window, WM_FORWARDMSG, 0, reinterpret_cast<LPARAM>(message)) != 0 ? 1 : 0;
}

// Called from the event sink's command-state handling. The flags are atomic because CanGoBack and
// CanGoForward may read them on any thread.
void VPWebBrowserImpl::SetBackEnabled(bool enabled) { m_backEnabled.store(enabled ? 1 : 0); }

void VPWebBrowserImpl::SetForwardEnabled(bool enabled) { m_forwardEnabled.store(enabled ? 1 : 0); }

HRESULT VPWebBrowserImpl::LookUpName(std::u16string* name, DISPID* id) {
  // The Scope counts this page-script call as a call into the host, so a release of the browser
  // during it is deferred. Without an advised object offering IVPWebBrowserExternal, the result is
  // E_NOTIMPL.
  const HostCallDepth::Scope inHost(&m_hostCalls);
  CComPtr<IVPWebBrowserExternal> external = Query<IVPWebBrowserExternal>(m_external, IID_IVPWebBrowserExternal);
  return external == nullptr ? E_NOTIMPL : external->GetWebExternalId(name, id);
}

HRESULT VPWebBrowserImpl::InvokeName(DISPID id, std::vector<std::u16string>* arguments, vp::IVPStringArgW* result) {
  const HostCallDepth::Scope inHost(&m_hostCalls);
  CComPtr<IVPWebBrowserExternal> external = Query<IVPWebBrowserExternal>(m_external, IID_IVPWebBrowserExternal);
  if (external == nullptr) return E_NOTIMPL;
  // m_owner is read at call time, so after ClearOwner the external object receives null.
  return external->InvokeWebExternal(m_owner.load(), m_extraData, id, arguments, result);
}
