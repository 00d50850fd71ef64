/*
 * Hosts webpane's browser in a child window and doubles as the page's external object. WM_CREATE
 * loads the library and attaches the browser. WM_DESTROY and the destructor unload it, with
 * m_loaded and m_browser reset so that a second unload returns at once. Every public browser call
 * goes through browser(), so until loading succeeds each call fails or returns 0. Page-script
 * calls reach whatever setExternal last stored.
 */
#include "PanekitWebWndImpl.h"

#include "VPDllModule.h"
#include "com/Bstr.h"
#include "vpcommon/XCom.h"
#include "webcontrol/HtmlDocument2.h"
#include "webcontrol/WebBrowser2.h"

namespace {

constexpr char16_t kWebpaneLibrary[] = u"libwebpane.so";
constexpr unsigned kRefreshCompletely = 3;

// A BSTR that frees itself.
class OwnedBstr {
 public:
  OwnedBstr() = default;
  // The constructor takes ownership of a newly allocated copy of the text; copies are deleted so
  // no two owners free one string.
  explicit OwnedBstr(const std::u16string& text) : m_text(winport::AllocBstr(text)) {}
  ~OwnedBstr() { SysFreeString(m_text); }
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;

  BSTR get() const { return m_text; }
  // For APIs that fill the string; the filled string is freed with this object.
  BSTR* out() { return &m_text; }

 private:
  BSTR m_text = nullptr;
};

// The page's body, through the control's document.
CComPtr<IHTMLElement> BodyOf(IVPWebBrowser* browser) {
  CComPtr<IWebBrowser2> control;
  CComPtr<IDispatch> document;
  CComPtr<IHTMLDocument2> html;
  CComPtr<IHTMLElement> body;
  // Any failed query or null result along the chain of browser, control, document and HTML
  // document gives null.
  if (browser == nullptr || FAILED(browser->QueryControlInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&control))) ||
      control == nullptr || FAILED(control->get_Document(&document)) || document == nullptr ||
      FAILED(document.QueryInterface(IID_IHTMLDocument2, &html)) || html == nullptr) {
    return nullptr;
  }
  // get_body's result is not checked, so body may stay null here.
  html->get_body(&body);
  return body;
}

}  // namespace

bool PanekitWebWndImpl::createHost(HWND parent, UINT controlId) {
  // Creation sends WM_CREATE, so load() has already run by the time Create returns.
  return Create(parent, nullptr, nullptr, kStyle, 0, controlId) != nullptr;
}

PanekitWebWndImpl::~PanekitWebWndImpl() {
  // m_dying stops unload() from taking and dropping a reference while the count is already zero,
  // which would delete the object a second time.
  m_dying = true;
  unload();
  m_userExternal.Release();
  m_events.Release();
}

HRESULT PanekitWebWndImpl::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Only the external interface and IUnknown are answered; anything else gets null and
  // E_NOINTERFACE.
  if (iid != IID_IVPWebBrowserExternal && iid != IID_IUnknown) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IVPWebBrowserExternal*>(this);
  AddRef();
  return S_OK;
}

ULONG PanekitWebWndImpl::AddRef() { return m_count.increment(); }

ULONG PanekitWebWndImpl::Release() {
  const ULONG left = m_count.decrement();
  if (left == 0) delete this;
  return left;
}

HRESULT PanekitWebWndImpl::GetWebExternalId(std::u16string* name, DISPID* id) {
  // The local copy keeps the external alive if setExternal replaces it during the call.
  const CComPtr<IVPWebBrowserExternal> external = m_userExternal;
  return external != nullptr ? external->GetWebExternalId(name, id) : E_FAIL;
}

HRESULT PanekitWebWndImpl::InvokeWebExternal(IVPWebBrowser* browser, int extraData, DISPID id,
                                             std::vector<std::u16string>* arguments, vp::IVPStringArgW* result) {
  const CComPtr<IVPWebBrowserExternal> external = m_userExternal;
  return external != nullptr ? external->InvokeWebExternal(browser, extraData, id, arguments, result) : E_FAIL;
}

BOOL PanekitWebWndImpl::ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result, DWORD messageMapId) {
  if (messageMapId != 0) return FALSE;
  switch (message) {
    case WM_CREATE:
      // Creation goes on even when the load fails; loaded() tells the two cases apart.
      load();
      result = 0;
      return TRUE;
    case WM_DESTROY:
      unload();
      m_hWnd = nullptr;
      // Returns FALSE so default destruction still runs.
      return FALSE;
    case WM_NCDESTROY:
      m_hWnd = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void PanekitWebWndImpl::load() {
  const std::u16string& folder = VPDllModule::libraryFolder();
  // With no known folder the loader gets an empty path.
  const std::u16string path = folder.empty() ? std::u16string() : folder + kWebpaneLibrary;
  void* made = nullptr;
  if (vp::base::XCom::XCoLoadClassObject(path.c_str(), IID_IVPWebBrowser, &m_module, &made) != S_OK) return;
  m_browser = static_cast<IVPWebBrowser*>(made);
  // If attaching fails, m_browser is kept but m_loaded stays false; unload() still releases the
  // browser and module.
  if (m_browser->AttachBrowser(m_hWnd) != S_OK) return;
  if (m_events != nullptr) m_browser->AdviseSimpleEventSink(m_events);
  // The external is advised on every successful load, but events only once SetWebEventSink has
  // made the wrapper.
  m_browser->AdviseExternal(externalPart());
  m_loaded = true;
}

void PanekitWebWndImpl::unload() {
  if (m_browser == nullptr) return;
  // The browser's last release of this object must not free it halfway through.
  if (!m_dying) AddRef();
  if (m_loaded) {
    m_browser->UnAdviseSimpleEventSink();
    if (m_events != nullptr) m_events->setTarget(nullptr);
    m_browser->UnAdviseExternal(externalPart());
    // The user's external is dropped with the browser, so it must be set again after a reload.
    m_userExternal.Release();
    m_browser->DestroyBrowser();
  }
  m_loaded = false;
  // Clearing m_browser first makes any later unload() return at its first line.
  IVPWebBrowser* browser = std::exchange(m_browser, nullptr);
  vp::base::XCom::XCoUnload(std::exchange(m_module, nullptr), browser);
  if (!m_dying) Release();
}

BOOL PanekitWebWndImpl::navigate(const WCHAR* url) {
  IVPWebBrowser* loadedBrowser = browser();
  if (url == nullptr || url[0] == 0 || loadedBrowser == nullptr) return FALSE;
  // The navigation always targets the current frame with empty headers and no post data.
  return SUCCEEDED(loadedBrowser->Navigate2(url, 0, u"_self", u"", nullptr, 0)) ? TRUE : FALSE;
}

BOOL PanekitWebWndImpl::refresh() {
  IVPWebBrowser* loadedBrowser = browser();
  return loadedBrowser != nullptr && SUCCEEDED(loadedBrowser->Refresh2(kRefreshCompletely)) ? TRUE : FALSE;
}

BOOL PanekitWebWndImpl::execScriptString(const WCHAR* script) {
  IVPWebBrowser* loadedBrowser = browser();
  if (script == nullptr || script[0] == 0 || loadedBrowser == nullptr) return FALSE;
  return SUCCEEDED(loadedBrowser->ExecuteScript(script)) ? TRUE : FALSE;
}

BOOL PanekitWebWndImpl::callScriptFuntion(const WCHAR* name, int argc, const WCHAR** argv, vp::IVPStringArgW* result) {
  if (name == nullptr || name[0] == 0) return FALSE;
  std::vector<std::u16string> arguments;
  if (argc > 0 && argv != nullptr) {
    // Null entries become empty strings; a null argv with a positive argc passes no arguments.
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : u"");
  }
  std::u16string function(name);
  std::u16string answer;
  IVPWebBrowser* loadedBrowser = browser();
  const HRESULT called = loadedBrowser != nullptr ? loadedBrowser->ExecuteScriptFuntion(&function, &arguments, &answer)
                                                  : E_FAIL;
  // The result is assigned even when the call failed, then holding whatever answer the call left,
  // possibly an empty string.
  if (result != nullptr) result->assign(answer.c_str(), -1);
  return SUCCEEDED(called) ? TRUE : FALSE;
}

void PanekitWebWndImpl::setExternal(IVPWebBrowserExternal* external) { m_userExternal = external; }

void PanekitWebWndImpl::SetWebEventSink(IWebBrowserEvent* sink) {
  // The wrapper is created once and kept, so a browser loaded later is advised with it in load().
  if (m_events == nullptr) m_events.Attach(new PanekitWebWndEvent());
  m_events->setTarget(sink);
  IVPWebBrowser* loadedBrowser = browser();
  if (loadedBrowser == nullptr) return;
  if (sink != nullptr) {
    loadedBrowser->AdviseSimpleEventSink(m_events);
  } else {
    // A null sink also unadvises the wrapper, so the browser stops sending events.
    loadedBrowser->UnAdviseSimpleEventSink();
  }
}

int PanekitWebWndImpl::ForwardMsg(MSG* message) {
  IVPWebBrowser* loadedBrowser = browser();
  return loadedBrowser != nullptr ? loadedBrowser->ForwardMsg(message) : 0;
}

bool PanekitWebWndImpl::setBodyHtml(const std::u16string& html) {
  if (html.empty()) return false;
  const CComPtr<IHTMLElement> body = BodyOf(browser());
  const OwnedBstr text(html);
  // Fails when there is no loaded page body.
  return body != nullptr && SUCCEEDED(body->put_innerHTML(text.get()));
}

bool PanekitWebWndImpl::bodyHasText() {
  const CComPtr<IHTMLElement> body = BodyOf(browser());
  OwnedBstr text;
  // An empty or missing body text counts as no text.
  return body != nullptr && SUCCEEDED(body->get_innerText(text.out())) && SysStringLen(text.get()) > 0;
}
