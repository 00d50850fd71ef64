/*
 * Provides the per-test WebBrowser control. A global gtest environment makes the Qt application
 * and registers the control's class and the parent window class once. SetUp then creates, sites,
 * in-place activates and advises a control for each test, and TearDown closes and releases it. The
 * helpers write pages into the test's home folder, navigate, wait on the event log, and run or
 * evaluate script in the top frame. Every helper except writePage uses m_browser directly, so it
 * needs SetUp to have succeeded.
 */
#include "support/ControlFixture.h"

#include <fstream>

#include <QApplication>

#include "com/ClassRegistry.h"
#include "com/ConnectionPoint.h"
#include "com/OleControl.h"
#include "kernel/TextConversion.h"
#include "support/PagePump.h"
#include "user/GuiApplication.h"
#include "user/Window.h"
#include "webcontrol/HtmlDocument2.h"
#include "webcontrol/RegisterWebBrowser.h"

namespace webcontrol_testing {

namespace {

constexpr char16_t kParentClass[] = u"WebcontrolTestParent";

// The application is made once, before any test's home folder exists, and lives as long as the
// process.
class QtApplicationEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_NE(winport::EnsureGuiApplication(), nullptr);
    webcontrol::RegisterWebBrowserClass();
    winport::EnsureWindowClass(kParentClass, DefWindowProcW);
  }
};

// AddGlobalTestEnvironment takes ownership of the environment and runs its SetUp before the first
// test. Storing the result makes the registration happen during static initialisation.
const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// Returns the interface holding a reference the caller must release, or null when QueryInterface
// fails.
template <typename Interface>
Interface* Query(IUnknown* object, REFIID iid) {
  void* result = nullptr;
  return SUCCEEDED(object->QueryInterface(iid, &result)) ? static_cast<Interface*>(result) : nullptr;
}

}  // namespace

void ControlFixture::SetUp() {
  // The 400x300 parent matches the position rectangle later given to DoVerb.
  m_parent = CreateWindowExW(0, kParentClass, u"", 0, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(m_parent, nullptr);
  CLSID clsid {};
  ASSERT_EQ(CLSIDFromProgID(u"Shell.Explorer", &clsid), S_OK);
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser)),
            S_OK);
  m_events.topFrame = m_browser;

  IOleObject* ole = Query<IOleObject>(m_browser, IID_IOleObject);
  ASSERT_NE(ole, nullptr);
  // The client site is set before in-place activation, which then gets the container as site and
  // the parent as window.
  ole->SetClientSite(&m_container);
  const RECT position {0, 0, 400, 300};
  EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &m_container, 0, m_parent, &position), S_OK);
  ole->Release();

  IConnectionPointContainer* points = Query<IConnectionPointContainer>(m_browser, IID_IConnectionPointContainer);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point), S_OK);
  // The cookie from Advise is kept in m_cookie, and from here on events land in m_events.
  ASSERT_EQ(point->Advise(&m_events, &m_cookie), S_OK);
  point->Release();
  points->Release();
}

void ControlFixture::TearDown() {
  // m_browser may already be null when a test released the control itself.
  if (m_browser != nullptr) {
    if (IOleObject* ole = Query<IOleObject>(m_browser, IID_IOleObject)) {
      // The control is closed before the parent window is destroyed.
      ole->Close(OLECLOSE_NOSAVE);
      ole->Release();
    }
    m_browser->Release();
  }
  if (m_parent != nullptr) DestroyWindow(m_parent);
  // Pumps so the work queued by closing and destroying runs before the next test.
  PumpPending();
  m_container.external = nullptr;
}

std::string ControlFixture::writePage(const std::string& name, const std::string& html) {
  const std::filesystem::path file = m_home.path() / name;
  std::filesystem::create_directories(file.parent_path());
  // Binary mode keeps the bytes as given. Parent directories are created first, so a name may
  // contain subfolders.
  std::ofstream(file, std::ios::binary) << html;
  return "file://" + file.string();
}

HRESULT ControlFixture::navigate(const std::string& url) {
  VARIANT address;
  VariantInit(&address);
  address.vt = VT_BSTR;
  address.bstrVal = winport::AllocBstr(winport::Utf8ToUtf16(url));
  // Only the URL is passed; flags, target, post data and headers are null.
  const HRESULT result = m_browser->Navigate2(&address, nullptr, nullptr, nullptr, nullptr);
  VariantClear(&address);
  return result;
}

bool ControlFixture::waitForTopDocuments(int count) {
  return PumpUntil([&] {
    int top = 0;
    // Only top-frame completions count. A page with one iframe logs two DocumentComplete events
    // but counts as 1.
    for (const LoggedEvent& event : m_events.named("DocumentComplete")) top += event.arguments.at(0) == "top" ? 1 : 0;
    return top >= count;
  });
}

void ControlFixture::run(const std::string& script) {
  IDispatch* document = nullptr;
  ASSERT_EQ(m_browser->get_Document(&document), S_OK);
  // The document arrives as IDispatch and is narrowed to IHTMLDocument2 to reach its window. That
  // window's execScript runs the code as JavaScript and the result is discarded.
  IHTMLDocument2* html = Query<IHTMLDocument2>(document, IID_IHTMLDocument2);
  document->Release();
  ASSERT_NE(html, nullptr);
  IHTMLWindow2* window = nullptr;
  ASSERT_EQ(html->get_parentWindow(&window), S_OK);
  html->Release();
  BSTR code = winport::AllocBstr(winport::Utf8ToUtf16(script));
  BSTR language = SysAllocString(u"JavaScript");
  VARIANT ignored;
  VariantInit(&ignored);
  EXPECT_EQ(window->execScript(code, language, &ignored), S_OK);
  SysFreeString(code);
  SysFreeString(language);
  window->Release();
}

HWND ControlFixture::controlWindow() {
  HWND window = nullptr;
  if (IOleWindow* ole = Query<IOleWindow>(m_browser, IID_IOleWindow)) {
    ole->GetWindow(&window);
    ole->Release();
  }
  return window;
}

std::string ControlFixture::evaluate(const std::string& expression) {
  // The expression is spliced into a function that converts its value to a string and turns a
  // thrown error into "error: message". Calling that function through the document's script object
  // brings the string back as a BSTR.
  run("window.__probe = function () { try { return String(" + expression +
      "); } catch (e) { return 'error: ' + e.message; } };");
  IDispatch* document = nullptr;
  m_browser->get_Document(&document);
  IHTMLDocument2* html = Query<IHTMLDocument2>(document, IID_IHTMLDocument2);
  document->Release();
  IDispatch* script = nullptr;
  html->get_Script(&script);
  html->Release();
  OLECHAR name[] = u"__probe";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  // Stays "no probe" when __probe cannot be found; a result that is not a string also leaves it
  // unchanged.
  std::string text = "no probe";
  if (SUCCEEDED(script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) {
    DISPPARAMS none {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    if (SUCCEEDED(script->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr)) &&
        result.vt == VT_BSTR) {
      text = winport::Utf16ToUtf8(winport::BstrText(result.bstrVal));
    }
    VariantClear(&result);
  }
  script->Release();
  return text;
}

}  // namespace webcontrol_testing
