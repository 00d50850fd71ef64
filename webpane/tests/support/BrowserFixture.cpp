/*
 * Gives each test a browser on its own thread in a hidden 400x300 parent window, with the test's
 * event sink and external object advised and the top frame's control recorded. TearDown undoes
 * this: it unadvises, destroys and releases the browser, then destroys the parent and pumps.
 * Helpers write pages into the test's home folder, wait for completed top documents and read
 * script values. The GUI application and the parent's window class are made once, before any test,
 * by a global environment.
 */
#include "support/BrowserFixture.h"

#include <filesystem>
#include <fstream>

#include "support/MessagePump.h"
#include "user/GuiApplication.h"
#include "user/Window.h"
#include "webcontrol/WebBrowser2.h"

namespace webpane_testing {

namespace {

constexpr char16_t kParentClass[] = u"WebpaneTestParent";

// The application is made once on the main thread, before any test's home folder exists.
class ApplicationEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_NE(winport::EnsureGuiApplication(), nullptr);
    winport::EnsureWindowClass(kParentClass, DefWindowProcW);
  }
};

// gtest takes ownership of the environment and runs its SetUp before the first test.
const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

void BrowserFixture::SetUp() {
  // The parent is never shown, and style 0 with position 0, 0 gives a plain 400x300 window.
  m_parent = CreateWindowExW(0, kParentClass, u"", 0, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(m_parent, nullptr);
  m_browser = VPWebBrowser::Create(false);
  ASSERT_EQ(m_browser->CreateBrowser(m_parent), S_OK);
  ASSERT_EQ(m_browser->AdviseSimpleEventSink(&m_events), S_OK);
  ASSERT_EQ(m_browser->AdviseExternal(&m_external), S_OK);
  IWebBrowser2* control = nullptr;
  ASSERT_EQ(m_browser->QueryControlInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&control)), S_OK);
  // The sink compares events' frames with it to mark top-frame lines such as "DocumentComplete top
  // …".
  m_events.topFrame = control;  // only its identity is used
  control->Release();
}

void BrowserFixture::TearDown() {
  // A test may take the browser over and set m_browser to null, which skips the unadvise, destroy
  // and release here.
  if (m_browser != nullptr) {
    m_browser->UnAdviseSimpleEventSink();
    m_browser->UnAdviseExternal(&m_external);
    m_browser->DestroyBrowser();
    m_browser->Release();
  }
  if (m_parent != nullptr) DestroyWindow(m_parent);
  // Pumps once more so that what the destroys posted runs before the next test.
  PumpPendingMessages();
}

std::string BrowserFixture::writePage(const std::string& name, const std::string& html) {
  const std::filesystem::path file = m_home.path() / name;
  // Binary mode writes the HTML bytes unchanged.
  std::ofstream(file, std::ios::binary) << html;
  return "file://" + file.string();
}

bool BrowserFixture::waitForTopDocuments(int count) {
  return PumpMessagesUntil([&] {
    int top = 0;
    // rfind at 0 is a starts-with test. It counts every matching line recorded so far, not only
    // new ones.
    for (const std::string& line : m_events.lines()) top += line.rfind("DocumentComplete top ", 0) == 0 ? 1 : 0;
    return top >= count;
  });
}

std::u16string BrowserFixture::evaluate(const std::u16string& expression) {
  // window.__probe returns String(expression) or "error: " plus the message, so any value or throw
  // comes back as text; e.g. u"1+1" gives u"2".
  m_browser->ExecuteScript((u"window.__probe = function () { try { return String(" + expression +
                            u"); } catch (e) { return 'error: ' + e.message; } };")
                             .c_str());
  std::u16string name = u"__probe";
  std::vector<std::u16string> none;
  // Stays "no result" when the call does not write its result.
  std::u16string result = u"no result";
  m_browser->ExecuteScriptFuntion(&name, &none, &result);
  return result;
}

}  // namespace webpane_testing
