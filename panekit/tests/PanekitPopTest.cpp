// Pop-up notifications on the real libwebpane.so, with file pages that report through
// window.external; the work area is set by the window system's test hook.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PanekitPop.h"
#include "kernel/Time.h"
#include "kernel/TextConversion.h"
#include "support/HostExternal.h"
#include "webbrowser/IVPWebBrowser.h"
#include "support/PanekitTesting.h"
#include "support/SkinFixture.h"
#include "support/WebPages.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "user/User.h"

using ks_testing::WaitUntil;
using panekit_testing::SkinManager;
using panekit_testing::WritePage;
using webpane_testing::HostCall;
using webpane_testing::HostExternal;

namespace {

// The work area is the screen without 40 px at its bottom; every pos case below is checked against
// these rectangles.
const RECT kScreen {0, 0, 1280, 800};
const RECT kWorkArea {0, 0, 1280, 760};

// What a pop page does: it reports its load, the JSON message it is given, its activation and its
// closing; addJsonMsg shows the message in the body.
constexpr char kPopScript[] =
    "function addJsonMsg(m) { document.body.innerHTML = '<p>' + m + '</p>'; window.external.webLog('json', m); }"
    "function closePopWindow() { window.external.webLog('closing'); }"
    "function activePopWindow() { window.external.webLog('active'); }"
    "window.onload = function () {"
    "  window.external.webLog('loaded', document.body.innerText);"
    "  setTimeout(function () { window.external.webLog('settled'); }, 0); };";

// An external object that hands every call to a recording one, notes the pop window of the page
// that made it (while the call keeps that page alive), then runs the test's hook.
class HookedExternal final : public IVPWebBrowserExternal {
 public:
  // Reference counting goes to the recorder. This object itself lives exactly as long as the
  // fixture member or loop variable that holds it.
  HRESULT QueryInterface(REFIID iid, void** object) override { return recorder.QueryInterface(iid, object); }
  ULONG AddRef() override { return recorder.AddRef(); }
  ULONG Release() override { return recorder.Release(); }
  HRESULT GetWebExternalId(std::u16string* name, DISPID* id) override { return recorder.GetWebExternalId(name, id); }
  HRESULT InvokeWebExternal(IVPWebBrowser* browser, int extraData, DISPID id, std::vector<std::u16string>* arguments,
                            vp::IVPStringArgW* result) override {
    // The recorder records and answers first, so by the time the hook runs, callsOf already sees
    // this call.
    const HRESULT answer = recorder.InvokeWebExternal(browser, extraData, id, arguments, result);
    HWND browserWindow = nullptr;
    // The browser's host window is a child of the pop, so its parent is recorded as the pop
    // window; without a browser, nothing is asked.
    if (browser != nullptr) browser->GetBrowserHostWnd(&browserWindow);
    windows.emplace_back(arguments->empty() ? std::u16string() : (*arguments)[0], GetParent(browserWindow));
    // The hook may call back into the pop exports while the page's call is still running.
    if (hook) hook(*arguments);
    return answer;
  }

  HostExternal recorder;
  std::vector<std::pair<std::u16string, HWND>> windows;  // the first argument, the pop window
  std::function<void(const std::vector<std::u16string>&)> hook;
};

class PanekitPopTest : public testing::Test {
 protected:
  void SetUp() override {
    // The screen and work area are set before init, so every pop is placed against these.
    winport::SetPrimaryScreenForTesting(&kScreen, &kWorkArea);
    PanekitPop::panekit_pop_init(SkinManager());
    // Both pages carry kPopScript. `page` has an empty body and `textPage` a paragraph, whose text
    // its load reports.
    page = winport::Utf16ToUtf8(WritePage(home, "pop.html", "", kPopScript));
    textPage = winport::Utf16ToUtf8(WritePage(home, "text.html", "<p>from the file</p>", kPopScript));
  }
  void TearDown() override {
    hooked.hook = nullptr;  // it refers to the test's own variables
    PanekitPop::panekit_pop_uninit();
    winport::SetPrimaryScreenForTesting(nullptr, nullptr);
  }

  // Gives 0 when the pop is refused.
  static int NewPop(const std::string& json) {
    return PanekitPop::panekit_pop_new(winport::Utf8ToUtf16(json).c_str(), nullptr);
  }

  // The calls whose first argument is `what`.
  std::vector<HostCall> callsOf(const HookedExternal& external, const std::u16string& what) const {
    std::vector<HostCall> found;
    for (const HostCall& call : external.recorder.calls()) {
      if (!call.arguments.empty() && call.arguments[0] == what) found.push_back(call);
    }
    return found;
  }

  // The pop window whose page made the latest call of `what`.
  static HWND popWindowOf(const HookedExternal& external, const std::u16string& what) {
    // Keeps the last matching call, because later calls overwrite `window`; WaitUntil's result is
    // ignored, so a timeout returns null, which the tests check.
    HWND window = nullptr;
    WaitUntil([&] {
      for (const auto& call : external.windows) {
        if (call.first == what) window = call.second;
      }
      return window != nullptr;
    });
    return window;
  }

  static std::vector<LONG> EdgesOf(HWND window) {
    RECT rect {};
    GetWindowRect(window, &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
  }

  ks_testing::TempHome home;
  // The pages call these until the pops close, at the latest in TearDown.
  HookedExternal external;
  // A separate object for tests that set `hook`, so that no hook ever sees the calls of
  // `external`'s pages.
  HookedExternal hooked;
  std::string page;
  std::string textPage;
};

}  // namespace

TEST_F(PanekitPopTest, PopsAreMadeOnlyFromJsonObjectsOnceAManagerIsGiven) {
  // Init with no manager: any later pop is refused until init is called again with one.
  PanekitPop::panekit_pop_init(0);
  EXPECT_EQ(NewPop("{\"type\": 2}"), 0) << "no manager";
  PanekitPop::panekit_pop_init(SkinManager());
  EXPECT_EQ(PanekitPop::panekit_pop_new(nullptr, nullptr), 0);
  EXPECT_EQ(PanekitPop::panekit_pop_new(u"", nullptr), 0);
  // Refused: an unterminated object, an array, and text that is not JSON.
  for (const char* bad : {"{\"type\": 2", "[1, 2]", "plain text"}) EXPECT_EQ(NewPop(bad), 0) << bad;
  const int first = NewPop("{}");
  // A string type and an array width still give a pop, which is read as if those members were
  // absent.
  const int second = NewPop("{\"type\": \"two\", \"width\": [1]}");
  EXPECT_GT(first, 0);
  EXPECT_EQ(second, first + 1) << "numbered one after another; members of another type count as absent";
  EXPECT_EQ(PanekitPop::panekit_pop_close(0), -1);
  EXPECT_EQ(PanekitPop::panekit_pop_show(0, nullptr), -1);
  EXPECT_EQ(PanekitPop::panekit_pop_close(second + 100), -1);
  EXPECT_EQ(PanekitPop::panekit_pop_show(second + 100, nullptr), -1);
  // `{}` carries no url, so there is nothing to load.
  EXPECT_EQ(PanekitPop::panekit_pop_show(first, nullptr), -1) << "no page to load";
}

TEST_F(PanekitPopTest, AShownPopSitsAtItsCornerOfTheWorkAreaTopmostWithoutActivation) {
  struct Case {
    const char* json;
    std::vector<LONG> edges;
  };
  // The default pop is 277 x 183. pos 0 keeps 10 px from the right: 1280 - 10 - 277 = 993 and 760
  // - 183 = 577. pos 3 is flush with the right: 1280 - 277 = 1003. pos 7 fills the work area, and
  // width and height replace the default size.
  const Case cases[] = {
      {"\"pos\": 0", {993, 577, 1270, 760}},
      {"\"pos\": 1", {0, 577, 277, 760}},
      {"\"pos\": 2", {0, 0, 277, 183}},
      {"\"pos\": 3", {1003, 0, 1280, 183}},
      {"\"pos\": 7", {0, 0, 1280, 760}},
      {"\"pos\": 2, \"width\": 300, \"height\": 100", {0, 0, 300, 100}},
  };
  for (const Case& c : cases) {
    // A fresh recorder for each case, so popWindowOf finds this case's pop and not an earlier one.
    HookedExternal recorder;
    // The active window before the show, which the show must leave unchanged.
    const HWND active = GetActiveWindow();
    const int id = NewPop("{\"type\": 2, \"data\": \"<b>news</b>\", \"url\": \"" + page + "\", " + c.json + "}");
    ASSERT_EQ(PanekitPop::panekit_pop_show(id, &recorder), 0) << c.json;
    const HWND pop = popWindowOf(recorder, u"loaded");
    ASSERT_NE(pop, nullptr) << c.json;
    EXPECT_TRUE(WaitUntil([pop] { return IsWindowVisible(pop) != FALSE; })) << c.json;
    EXPECT_EQ(EdgesOf(pop), c.edges) << c.json;
    EXPECT_NE(GetWindowLongPtrW(pop, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_NE(GetWindowLongPtrW(pop, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(GetActiveWindow(), active) << "shown without activation";
    // The same id cannot be shown twice while its pop is open.
    EXPECT_EQ(PanekitPop::panekit_pop_show(id, &recorder), -1) << "shown already";
    EXPECT_EQ(PanekitPop::panekit_pop_close(id), 0);
    // The close destroys the window before it returns.
    EXPECT_FALSE(IsWindow(pop));
  }
}

TEST_F(PanekitPopTest, TypeOneLoadsItsDataAsTheUrlAndTypeThreeHandsItsDataToThePage) {
  // Type 1: the data is textPage's address, so the loaded call reports that page's body text.
  const int byData = NewPop("{\"type\": 1, \"data\": \"" + textPage + "\", \"url\": \"" + page + "\"}");
  ASSERT_EQ(PanekitPop::panekit_pop_show(byData, &external), 0);
  const HWND first = popWindowOf(external, u"loaded");
  EXPECT_EQ(callsOf(external, u"loaded")[0].arguments[1], u"from the file") << "the data's page, not the url's";
  EXPECT_TRUE(WaitUntil([first] { return IsWindowVisible(first) != FALSE; }));

  // Type 3: the C++ escapes leave \" inside the JSON, which decodes to the data {"n": 1}; the
  // page's addJsonMsg receives that data.
  const int json = NewPop("{\"type\": 3, \"data\": \"{\\\"n\\\": 1}\", \"url\": \"" + page + "\"}");
  ASSERT_EQ(PanekitPop::panekit_pop_show(json, &hooked), 0);
  const HWND second = popWindowOf(hooked, u"json");
  EXPECT_EQ(callsOf(hooked, u"json")[0].arguments[1], u"{\"n\": 1}");
  EXPECT_TRUE(WaitUntil([second] { return IsWindowVisible(second) != FALSE; })) << "addJsonMsg gave the body text";
}

TEST_F(PanekitPopTest, APopWhosePageBodyStaysEmptyNeverShows) {
  // No type and no data, so nothing ever fills the empty body.
  const int id = NewPop("{\"url\": \"" + page + "\"}");
  ASSERT_EQ(PanekitPop::panekit_pop_show(id, &external), 0);
  // `settled` is logged on a zero timeout after onload, so the pop has had its chance to show
  // before its visibility is checked.
  const HWND pop = popWindowOf(external, u"settled");
  ASSERT_NE(pop, nullptr);
  EXPECT_FALSE(IsWindowVisible(pop));
  EXPECT_EQ(PanekitPop::panekit_pop_close(id), 0);
  EXPECT_EQ(callsOf(external, u"closing").size(), 1u) << "the page is told all the same";
}

TEST_F(PanekitPopTest, AShowTimeClosesThePopAfterThePageWasToldAndTheNextShowLetsItGo) {
  const ULONGLONG start = GetTickCount64();
  // showTime 300 means the pop closes itself after 300 ms or more, which is what the check below
  // measures.
  const int id = NewPop("{\"type\": 2, \"data\": \"soon gone\", \"showTime\": 300, \"url\": \"" + page + "\"}");
  ASSERT_EQ(PanekitPop::panekit_pop_show(id, &external), 0);
  const HWND pop = popWindowOf(external, u"loaded");
  ASSERT_TRUE(WaitUntil([pop] { return !IsWindow(pop); }));
  EXPECT_GE(GetTickCount64() - start, 300u);
  EXPECT_EQ(callsOf(external, u"closing").size(), 1u) << "closePopWindow ran first";
  // The timer's close keeps the id recorded, so an explicit close still answers 0.
  EXPECT_EQ(PanekitPop::panekit_pop_close(id), 0) << "still recorded until the next show";
  // This show fails, since `{}` has no url, yet it still lets the closed pop's record go.
  EXPECT_EQ(PanekitPop::panekit_pop_show(NewPop("{}"), nullptr), -1);
  EXPECT_EQ(PanekitPop::panekit_pop_close(id), -1) << "let go by that show";
}

TEST_F(PanekitPopTest, TheCloseButtonClosesThePopAndActivationIsToldToThePage) {
  const int id = NewPop("{\"type\": 2, \"data\": \"click me\", \"url\": \"" + page + "\"}");
  ASSERT_EQ(PanekitPop::panekit_pop_show(id, &external), 0);
  const HWND pop = popWindowOf(external, u"loaded");
  ASSERT_TRUE(WaitUntil([pop] { return IsWindowVisible(pop) != FALSE; }));
  // Three activation kinds; two `active` calls are expected, for WA_CLICKACTIVE and WA_INACTIVE,
  // and none for WA_ACTIVE.
  SendMessageW(pop, WM_ACTIVATE, WA_CLICKACTIVE, 0);
  SendMessageW(pop, WM_ACTIVATE, WA_ACTIVE, 0);
  SendMessageW(pop, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(callsOf(external, u"active").size(), 2u) << "clicked into and left, not activated otherwise";

  RECT rect {};
  GetWindowRect(pop, &rect);
  // Clicks in client coordinates, 16 px from the right edge and 16 px down, where the close button
  // lies; the check right after it needs the window already destroyed.
  vpuifrm_testing::Click(pop, rect.right - rect.left - 16, 16);
  EXPECT_FALSE(IsWindow(pop));
  EXPECT_EQ(callsOf(external, u"closing").size(), 1u);
}

TEST_F(PanekitPopTest, AHostThatLetsItsPopGoFromThePagesOwnCallFreesItOnlyAfterwards) {
  const int first = NewPop("{\"type\": 2, \"data\": \"first\", \"showTime\": 50, \"url\": \"" + page + "\"}");
  const int second = NewPop("{\"type\": 2, \"data\": \"second\", \"url\": \"" + page + "\"}");
  bool reentered = false;
  // While the timer's close tells the page, the host closes the pop itself and shows another, whose
  // show lets the closed pop go.
  hooked.hook = [&](const std::vector<std::u16string>& arguments) {
    // Runs once, for the first pop's timer-driven closing.
    if (arguments[0] != u"closing" || reentered) return;
    reentered = true;
    // Still recorded inside its own closing call, so this close answers 0.
    EXPECT_EQ(PanekitPop::panekit_pop_close(first), 0);
    EXPECT_EQ(PanekitPop::panekit_pop_show(second, &hooked), 0);
    // The show just made has let the first pop go.
    EXPECT_EQ(PanekitPop::panekit_pop_close(first), -1) << "let go meanwhile";
  };
  ASSERT_EQ(PanekitPop::panekit_pop_show(first, &hooked), 0);
  ASSERT_TRUE(WaitUntil([&] { return reentered; }));
  // Two `loaded` calls: the first pop's and then the second's, shown from inside the hook.
  EXPECT_TRUE(WaitUntil([&] { return callsOf(hooked, u"loaded").size() == 2; })) << "the second pop loads";
}
