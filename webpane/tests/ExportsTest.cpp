// The four exports of libwebpane.so, reached as a host reaches them: through the loader.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>

#include "WebpaneApi.h"
#include "testing/BuildPaths.h"
#include "testing/ExportedSymbols.h"
#include "user/GuiApplication.h"
#include "user/Window.h"
#include "vpbase/BaseThread.h"
#include "webbrowser/IVPWebBrowser.h"

namespace {

// An interface id that neither export accepts, used to reach the refusal paths.
constexpr IID kOtherInterface {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

class ExportsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(winport::EnsureGuiApplication(), nullptr);
    // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here; RTLD_LOCAL
    // keeps the library's symbols out of the global scope.
    s_library = dlopen((ks_testing::LibDir() / "libwebpane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(s_library, nullptr) << dlerror();
  }

  template <typename Function>
  static Function* Export(const char* name) {
    // Null when the name is not exported, which each test asserts against.
    return reinterpret_cast<Function*>(dlsym(s_library, name));
  }

  // True once the web browser thread has a message loop; the tests use it to show that a browser
  // without an own thread started none.
  static bool BrowserThreadRuns() {
    return base::BaseThread::GetMessageLoopProxyForThread(base::BaseThread::WEB_BROWSER_THREAD) != nullptr;
  }

  static void* s_library;
};
void* ExportsTest::s_library = nullptr;

TEST_F(ExportsTest, CreateBrowserMakesBrowsersOfTheBrowserInterfaceOnly) {
  auto* create = Export<HRESULT(const IID*, void**, int)>("webpane_create_browser");
  ASSERT_NE(create, nullptr);
  // Seeded with a non-null value, so the check below proves the refusal cleared it.
  void* browser = &browser;
  EXPECT_EQ(create(&kOtherInterface, &browser, 1), E_NOINTERFACE);
  EXPECT_EQ(browser, nullptr);
  EXPECT_EQ(create(&IID_IVPWebBrowser, nullptr, 0), E_POINTER);

  // Only the low byte of the flags asks for an own thread: this browser works on this thread.
  ASSERT_EQ(create(&IID_IVPWebBrowser, &browser, 256), S_OK);
  auto* made = static_cast<IVPWebBrowser*>(browser);
  EXPECT_FALSE(BrowserThreadRuns());
  winport::EnsureWindowClass(u"ExportsTestParent", DefWindowProcW);
  const HWND parent = CreateWindowExW(0, u"ExportsTestParent", u"", 0, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(made->CreateBrowser(parent), S_OK);
  HWND host = nullptr;
  EXPECT_EQ(made->GetBrowserHostWnd(&host), S_OK);  // done here and now, not on another thread
  // The host window is made as a child of the given parent.
  EXPECT_EQ(GetParent(host), parent);
  made->DestroyBrowser();
  made->Release();
  DestroyWindow(parent);
}

TEST_F(ExportsTest, TheClassObjectEntryChoosesByInterfaceAlone) {
  auto* getClassObject = Export<HRESULT(REFCLSID, REFIID, void**)>("DllGetClassObject");
  ASSERT_NE(getClassObject, nullptr);
  void* object = nullptr;
  // The class id is deliberately unrelated, since only the interface id chooses the result.
  ASSERT_EQ(getClassObject(kOtherInterface, IID_IVPWebBrowser, &object), S_OK);
  EXPECT_FALSE(BrowserThreadRuns());
  static_cast<IVPWebBrowser*>(object)->Release();

  ASSERT_EQ(getClassObject(IID_NULL, IID_IVPWebBrowserFactory, &object), S_OK);
  auto* factory = static_cast<IVPWebBrowserFactory*>(object);
  void* nothing = &nothing;
  // The factory's CreateBrowserObject only answers E_NOTIMPL.
  EXPECT_EQ(factory->CreateBrowserObject(&nothing), E_NOTIMPL);
  EXPECT_EQ(factory->QueryInterface(kOtherInterface, &nothing), E_NOINTERFACE);
  EXPECT_EQ(nothing, nullptr);
  // A result of 0 shows DllGetClassObject handed over the factory's only reference.
  EXPECT_EQ(factory->Release(), 0u);

  EXPECT_EQ(getClassObject(IID_NULL, kOtherInterface, &object), E_FAIL);
  EXPECT_EQ(Export<HRESULT()>("DllCanUnloadNow")(), S_OK);
}

TEST_F(ExportsTest, ExternalIdsComeFromTheTable) {
  auto* externalId = Export<int(const WCHAR*)>("webpane_get_web_external_id");
  ASSERT_NE(externalId, nullptr);
  // This is 769 plus index 24 of the main table.
  EXPECT_EQ(externalId(u"openUrl"), 793);
  // This is 305 plus index 6 of the guild table.
  EXPECT_EQ(externalId(u"alert"), 311);
  // The lookup is case-sensitive, so a name differing only in case is unknown.
  EXPECT_EQ(externalId(u"OpenUrl"), -1);
  EXPECT_EQ(externalId(nullptr), -1);
}

TEST_F(ExportsTest, ExactlyTheFourEntriesAreExported) {
  // The whole set of defined dynamic symbols is compared, so any extra export fails the test.
  EXPECT_EQ(ks_testing::DefinedDynamicSymbols(ks_testing::LibDir() / "libwebpane.so"),
            std::set<std::string>({"DllCanUnloadNow", "DllGetClassObject", "webpane_create_browser",
                                   "webpane_get_web_external_id"}));
}

}  // namespace
