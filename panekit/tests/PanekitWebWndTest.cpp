// The web window on the real libwebpane.so: file pages and a loopback HTTP server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanekitWebWnd.h"
#include "kernel/TextConversion.h"
#include "stringarg/VPStringArgW.h"
#include "support/HostExternal.h"
#include "support/PanekitTesting.h"
#include "support/RecordingBrowserEvents.h"
#include "support/SkinFixture.h"
#include "support/WebPages.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "user/User.h"

using ks_testing::WaitUntil;
using panekit_testing::CountEvents;
using panekit_testing::SkinManager;
using panekit_testing::WaitForDocument;
using panekit_testing::WritePage;
using webpane_testing::HostExternal;
using webpane_testing::RecordingBrowserEvents;

namespace {

// Control ID of the browser's host window inside the web window; the tests find that child with
// GetDlgItem.
constexpr int kPageHost = 20120100;

// Each test gets a fresh home folder for its pages, a sink that records browser events and a
// counting external object. As fixture members they are built before, and destroyed after, the
// window each test declares in its body, so they outlive any window that holds them.
class PanekitWebWndTest : public testing::Test {
 protected:
  // Initialises the window on the shared skin manager, then creates it visible with no parent and
  // a default rect, in the order every test here uses.
  BOOL create(PanekitWebWnd& window) {
    window.initWindow(SkinManager(), nullptr, nullptr);
    return window.createWindow(nullptr, _VP_RECT(), WS_VISIBLE, 0);
  }

  // The page's answer to a script function call, through the window.
  std::u16string call(PanekitWebWnd& window, const char16_t* name, std::vector<const WCHAR*> arguments = {}) {
    // Starts from a sentinel, so a test can tell a result the call wrote from one it left alone; a
    // window without a browser clears it to empty instead.
    std::u16string result = u"untouched";
    vp::VPStringArgW sink(result);
    // Count and pointer come from one vector, so an empty list passes zero arguments, which the
    // page sees as arguments.length 0.
    window.callScriptFuntion(name, static_cast<int>(arguments.size()), arguments.data(), &sink);
    return result;
  }

  // Fresh folder the tests write their pages into through WritePage.
  ks_testing::TempHome home;
  // Records each browser event as a text line; tests count or wait for lines by event name.
  RecordingBrowserEvents events;
  // Handed to setExternal; it logs each call from a page and reports its reference count, so tests
  // can see the browser take and release it.
  HostExternal external;
};

}  // namespace

// A sink set before createWindow must still hear the load, and the host child must lie over the
// wtlBrowser view's region.
TEST_F(PanekitWebWndTest, ASinkSetBeforeCreationHearsThePageComplete) {
  PanekitWebWnd window;
  window.SetWebEventSink(&events);
  ASSERT_TRUE(create(window));
  const HWND host = GetDlgItem(window.getHWND(), kPageHost);
  ASSERT_NE(host, nullptr) << "the browser's window is the real view's child";
  int x = 0;
  int y = 0;
  int width = 0;
  // Height is passed as null, so only x, y and width are compared.
  window.findViewByTag(u"wtlBrowser").getViewRegion(&x, &y, &width, nullptr);
  RECT rect {};
  GetWindowRect(host, &rect);
  POINT origin {0, 0};
  // The view's region is relative to the client area, so the client origin in screen coordinates
  // is subtracted from the host's screen rect before comparing.
  ClientToScreen(window.getHWND(), &origin);
  EXPECT_EQ(std::vector<LONG>({rect.left - origin.x, rect.top - origin.y, rect.right - rect.left}),
            std::vector<LONG>({x, y, width}));

  const std::u16string page = WritePage(home, "first.html", "<p>first</p>");
  EXPECT_TRUE(window.navigate(page.c_str()));
  EXPECT_TRUE(WaitForDocument(events, "first.html"));
  // Exactly one BeforeNavigate2 shows the navigation was issued once.
  EXPECT_EQ(CountEvents(events, "BeforeNavigate2"), 1);
}

TEST_F(PanekitWebWndTest, PageScriptCallsReachTheExternalObjectOverHttp) {
  ks_testing::LoopbackHttpServer server;
  // The onload call carries a non-ASCII argument as UTF-8 bytes, which the meta charset tells the
  // page to read as UTF-8; ask() returns whatever the external object answers.
  server.serveFile("/page.html",
                   "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>"
                   "window.onload = function () { window.external.webLog('loaded', '\xe4\xb8\xad'); };"
                   "function ask() { return window.external.webLog('asked'); }"
                   "</script></head><body>page</body></html>");
  PanekitWebWnd window;
  window.SetWebEventSink(&events);
  ASSERT_TRUE(create(window));
  // Taken before setExternal, so later comparisons measure only the references the window and its
  // browser add.
  const ULONG unheld = external.references();
  window.setExternal(&external);
  EXPECT_TRUE(window.navigate(winport::Utf8ToUtf16(server.baseUrl() + "/page.html").c_str()));
  // Waits for the onload call itself, not DocumentComplete, because that call is what is checked.
  ASSERT_TRUE(WaitUntil([&] { return !external.calls().empty(); }));
  EXPECT_EQ(external.calls()[0].arguments, (std::vector<std::u16string> {u"loaded", u"中"}));
  // Set after onload, so only the ask() call gets this answer.
  external.answer = u"pong";
  EXPECT_EQ(call(window, u"ask"), u"pong") << "the external object's answer, back through the page";
  EXPECT_EQ(external.calls().back().arguments, (std::vector<std::u16string> {u"asked"}));

  // The loaded browser must hold the object, and destroying the window must drop every reference
  // it took.
  EXPECT_GT(external.references(), unheld);
  window.destroyWindow();
  EXPECT_EQ(external.references(), unheld) << "let go when the browser is unloaded";
}

TEST_F(PanekitWebWndTest, ScriptFunctionsTakeTextsAndNullEntriesAsEmptyOnes) {
  PanekitWebWnd window;
  window.SetWebEventSink(&events);
  ASSERT_TRUE(create(window));
  // pair joins both parameters with the argument count, so the result shows how each argument
  // arrived: "x||2" means the null entry became an empty string and still counted.
  const std::u16string page = WritePage(home, "pair.html", "", "function pair(a, b) { return a + '|' + b + '|' + arguments.length; }");
  window.navigate(page.c_str());
  ASSERT_TRUE(WaitForDocument(events, "pair.html"));
  EXPECT_EQ(call(window, u"pair", {u"x", nullptr}), u"x||2");
  // With no arguments both parameters are undefined and the count is 0.
  EXPECT_EQ(call(window, u"pair"), u"undefined|undefined|0");
  // A null or empty function name fails without reaching the page.
  EXPECT_FALSE(window.callScriptFuntion(nullptr, 0, nullptr, nullptr));
  EXPECT_FALSE(window.callScriptFuntion(u"", 0, nullptr, nullptr));
  EXPECT_TRUE(window.execScriptString(u"document.title = 'scripted';"));
  // The title change reaches the sink later, so the test waits until the last TitleChange line
  // holds the new title.
  EXPECT_TRUE(WaitUntil([&] { return !events.linesOf({"TitleChange"}).empty() &&
                                     events.linesOf({"TitleChange"}).back().find("scripted") != std::string::npos; }));
  EXPECT_FALSE(window.execScriptString(u""));
  // Cleared first, so the wait below can pass only on a DocumentComplete from the refresh, not
  // from the first load.
  events.clear();
  EXPECT_TRUE(window.refresh());
  EXPECT_TRUE(WaitForDocument(events, "pair.html")) << "refreshed";
}

TEST_F(PanekitWebWndTest, NavigatingToNothingNeverReachesTheBrowser) {
  PanekitWebWnd window;
  window.SetWebEventSink(&events);
  ASSERT_TRUE(create(window));
  EXPECT_FALSE(window.navigate(nullptr));
  EXPECT_FALSE(window.navigate(u""));
  // Pump lets any queued events arrive first, so a count of zero means none were made rather than
  // none yet.
  vpuifrm_testing::Pump();
  EXPECT_EQ(CountEvents(events, "BeforeNavigate2"), 0);
}

// Never created: each browser call fails, and the result sink is cleared even though no script
// ran.
TEST_F(PanekitWebWndTest, AWindowWithoutBrowserAnswersZeroAndClearsTheResult) {
  PanekitWebWnd window;
  std::u16string result = u"old";
  vp::VPStringArgW sink(result);
  const WCHAR* arguments[] = {u"a"};
  EXPECT_FALSE(window.callScriptFuntion(u"pair", 1, arguments, &sink));
  EXPECT_EQ(result, u"") << "cleared whatever the call gave";
  EXPECT_FALSE(window.navigate(u"about:blank"));
  EXPECT_FALSE(window.refresh());
  EXPECT_FALSE(window.execScriptString(u"1"));
  // A zeroed message shows ForwardMsg answering 0 without a browser.
  MSG message {};
  EXPECT_EQ(window.ForwardMsg(&message), 0);
}

TEST_F(PanekitWebWndTest, AnUnsetSinkStopsEventsAndALaterOneHearsThemAgain) {
  PanekitWebWnd window;
  window.SetWebEventSink(&events);
  ASSERT_TRUE(create(window));
  window.setExternal(&external);
  // Each page reports its title to the external object on load, which shows the page loaded even
  // while no sink listens.
  const std::string script = "window.onload = function () { window.external.webLog(document.title); };";
  window.navigate(WritePage(home, "one.html", "", "document.title = 'one';" + script).c_str());
  ASSERT_TRUE(WaitForDocument(events, "one.html"));

  // With the sink unset, the external call is the only sign that the second page loaded.
  window.SetWebEventSink(nullptr);
  events.clear();
  window.navigate(WritePage(home, "two.html", "", "document.title = 'two';" + script).c_str());
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<webpane_testing::HostCall> calls = external.calls();
    return !calls.empty() && calls.back().arguments[0] == u"two";
  }));
  // Drains queued events, so an empty log means nothing was delivered, not that it is still on its
  // way.
  vpuifrm_testing::Pump();
  EXPECT_TRUE(events.lines().empty()) << "no sink, no events";

  RecordingBrowserEvents later;
  window.SetWebEventSink(&later);
  window.navigate(WritePage(home, "three.html", "").c_str());
  // A sink set after an unset one must hear the next page, and the old sink must stay silent.
  EXPECT_TRUE(WaitForDocument(later, "three.html")) << "the same wrapper carries them to the new sink";
  EXPECT_TRUE(events.lines().empty());
}

TEST_F(PanekitWebWndTest, TheLoadingTipCoversThePageWhileAllowed) {
  PanekitWebWnd window;
  ASSERT_TRUE(create(window));
  const vp::dui::VPDUIView tip = window.findViewByTag(u"loadingTip");
  const vp::dui::VPDUIView page = window.findViewByTag(u"wtlBrowser");
  const HWND host = GetDlgItem(window.getHWND(), kPageHost);
  // Returns 0 while tips are off: the state change is refused and the tip stays hidden.
  EXPECT_EQ(window.modifyWebPageUIState(kWebPageLoading), 0) << "tips not allowed";
  EXPECT_FALSE(tip.isVisible());

  window.setWebPageTipsVisible(true);
  EXPECT_EQ(window.modifyWebPageUIState(kWebPageLoading), 1);
  EXPECT_TRUE(tip.isVisible());
  EXPECT_FALSE(page.isVisible());
  // The host window is checked after updateView, the point at which the test expects the page
  // view's hidden state to reach it.
  window.rootView().updateView();
  EXPECT_FALSE(IsWindowVisible(host)) << "the page's window hides with its view";
  // Asking for the state already held returns 0; only a change returns 1.
  EXPECT_EQ(window.modifyWebPageUIState(kWebPageLoading), 0) << "once";
  EXPECT_EQ(window.modifyWebPageUIState(kWebPageLoaded), 1);
  EXPECT_FALSE(tip.isVisible());
  EXPECT_TRUE(page.isVisible());
  window.rootView().updateView();
  EXPECT_TRUE(IsWindowVisible(host));
  // An unknown state returns 0 but is stored, so switching to loading afterwards counts as a
  // change and returns 1.
  EXPECT_EQ(window.modifyWebPageUIState(5), 0);
  EXPECT_EQ(window.modifyWebPageUIState(kWebPageLoading), 1) << "5 was taken as the state all the same";

  // With tips off again, the change returns 0 and the tip keeps the visibility it had from the
  // last loading state.
  window.setWebPageTipsVisible(false);
  EXPECT_EQ(window.modifyWebPageUIState(kWebPageLoaded), 0);
  EXPECT_TRUE(tip.isVisible()) << "nothing changed";
}

TEST_F(PanekitWebWndTest, AWindowMadeAgainNeedsItsExternalAgain) {
  PanekitWebWnd window;
  window.SetWebEventSink(&events);
  ASSERT_TRUE(create(window));
  window.setExternal(&external);
  // Destroying unloads the browser together with the external object and the sink; the second
  // createWindow starts without either.
  window.destroyWindow();
  EXPECT_FALSE(window.isValid());
  EXPECT_FALSE(window.navigate(u"about:blank")) << "unloaded";
  ASSERT_TRUE(create(window));
  const std::u16string page = WritePage(home, "again.html", "",
                                       "window.onload = function () {"
                                       "  try { window.external.webLog('x'); } catch (e) {}"
                                       "  window.done = true; };"
                                       "function loaded() { return window.done ? 'yes' : 'no'; }");
  window.navigate(page.c_str());
  // Polls the page itself, because after the re-creation no sink reports a DocumentComplete to
  // wait for.
  ASSERT_TRUE(WaitUntil([&] { return call(window, u"loaded") == u"yes"; }));
  EXPECT_TRUE(external.calls().empty()) << "the external object went with the first browser";
  EXPECT_EQ(CountEvents(events, "DocumentComplete"), 0) << "and so did the sink";
}

// The host destroys the window from its web-event sink while the page asks for a window of its
// own: the browser goes once its call is over, and the next window works.
TEST_F(PanekitWebWndTest, TheHostMayDestroyTheWindowFromItsSinkWhenThePageOpensAWindow) {
  PanekitWebWnd window;
  window.SetWebEventSink(&events);
  ASSERT_TRUE(create(window));
  window.setExternal(&external);
  bool destroyed = false;
  // Destroys the window from inside the sink's callback on the first line starting with
  // NewWindow2; the flag keeps a later event from destroying it again.
  events.onEvent = [&](const std::string& line) {
    if (destroyed || line.rfind("NewWindow2", 0) != 0) return;
    destroyed = true;
    window.destroyWindow();
  };
  window.navigate(WritePage(home, "opener.html", "<p>opener</p>", "window.open('popup.html');").c_str());
  ASSERT_TRUE(WaitUntil([&] { return destroyed; }));
  EXPECT_FALSE(window.isValid());
  // Each object keeps one reference of its own, so a count of 1 means the window and browser
  // released all theirs once the browser's call had returned.
  EXPECT_TRUE(WaitUntil([&] { return events.references() == 1 && external.references() == 1; }))
    << "only their own counts are left: the window and its browser let go of both";
  // No NewWindow3 may be reported after the window was destroyed from the sink.
  EXPECT_EQ(CountEvents(events, "NewWindow3"), 0) << "nothing after the window went";

  // A new window made after that teardown must still load pages normally.
  RecordingBrowserEvents nextEvents;
  PanekitWebWnd next;
  next.SetWebEventSink(&nextEvents);
  ASSERT_TRUE(create(next));
  next.navigate(WritePage(home, "next.html", "<p>next</p>").c_str());
  EXPECT_TRUE(WaitForDocument(nextEvents, "next.html"));
}
