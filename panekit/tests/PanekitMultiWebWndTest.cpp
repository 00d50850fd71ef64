// The multi-page web window on the real libwebpane.so.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanekitMultiWebWnd.h"
#include "stringarg/VPStringArgW.h"
#include "support/PanekitTesting.h"
#include "support/RecordingBrowserEvents.h"
#include "support/SkinFixture.h"
#include "support/WebPages.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "user/User.h"

using panekit_testing::ClickView;
using panekit_testing::RegionOf;
using panekit_testing::SkinManager;
using panekit_testing::WaitForDocument;
using panekit_testing::WritePage;
using webpane_testing::RecordingBrowserEvents;

namespace {

// The fixture creates the window with no WS_VISIBLE style; the first test still expects it to be
// shown.
class PanekitMultiWebWndTest : public testing::Test {
 protected:
  void SetUp() override {
    window.initWindow(SkinManager(), nullptr, nullptr);
    ASSERT_TRUE(window.createWindow(nullptr, _VP_RECT(), 0, 0));
  }

  // Icon and title shown, tab bar hidden.
  bool singlePage() {
    return window.findViewByTag(u"wtlIcon").isVisible() && window.findViewByTag(u"wtlTitle").isVisible() &&
           !window.findViewByTag(u"tabHost").isVisible();
  }
  bool tabsShown() {
    return !window.findViewByTag(u"wtlIcon").isVisible() && !window.findViewByTag(u"wtlTitle").isVisible() &&
           window.findViewByTag(u"tabHost").isVisible();
  }
  // Each page's browser is a child window whose control ID is the page ID, so GetDlgItem finds it
  // and returns null once the page is gone.
  HWND pageWindow(unsigned pageId) { return GetDlgItem(window.getHWND(), static_cast<int>(pageId)); }
  vp::dui::VPDUIView tabOf(int index) { return window.findViewByTag(u"tabHost").findChildByIndex(index); }

  ks_testing::TempHome home;
  // Members are destroyed in reverse order: the window first, then the sink it holds, and the
  // temporary home last.
  RecordingBrowserEvents events;  // outlives the window, which holds it
  PanekitMultiWebWnd window;
};

}  // namespace

TEST_F(PanekitMultiWebWndTest, OnePageShowsTheTitleBarTwoShowTheTabs) {
  EXPECT_TRUE(window.isValid());
  EXPECT_TRUE(IsWindowVisible(window.getHWND())) << "always visible";
  EXPECT_TRUE(singlePage());
  // An ID of 0 asks for a generated ID. A return value of 0 means the page was not added.
  const unsigned first = window.appendWebPage(0, nullptr);
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(singlePage()) << "one page keeps the title bar";
  EXPECT_TRUE(window.checkWtlStyle(16 | 32));
  const unsigned second = window.appendWebPage(0, nullptr);
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_TRUE(tabsShown());
  EXPECT_EQ(window.selectedWebPageId(), second) << "a new page is selected";

  // Each tab is 48 wide, the selected one 60 with its close button shown.
  EXPECT_EQ(RegionOf(tabOf(0))[2], 48);
  EXPECT_EQ(RegionOf(tabOf(1))[2], 60);
  EXPECT_TRUE(tabOf(1).findViewByTag(u"tabItemClose").isVisible());
  EXPECT_FALSE(tabOf(0).findViewByTag(u"tabItemClose").isVisible());

  // Closing the selected tab removes its page and browser window and selects the remaining tab.
  ClickView(tabOf(1).findViewByTag(u"tabItemClose"));
  EXPECT_EQ(window.countWebPage(), 1u);
  EXPECT_FALSE(window.existWebPage(second));
  EXPECT_EQ(pageWindow(second), nullptr) << "its browser window is gone";
  EXPECT_TRUE(singlePage()) << "the title bar is back";
  EXPECT_EQ(window.selectedWebPageId(), first) << "the tab left in its place is selected";
}

TEST_F(PanekitMultiWebWndTest, PageIdsAreTheCallersWhenFreeAndFivePagesAtMost) {
  EXPECT_EQ(window.appendWebPage(7, nullptr), 7u);
  // The caller's ID is used only while it is free; otherwise a new, different ID is generated.
  const unsigned generated = window.appendWebPage(7, nullptr);
  EXPECT_NE(generated, 0u);
  EXPECT_NE(generated, 7u) << "7 is taken";
  EXPECT_NE(window.appendWebPage(0, nullptr), 0u);
  EXPECT_NE(window.appendWebPage(0, nullptr), 0u);
  EXPECT_NE(window.appendWebPage(0, nullptr), 0u);
  EXPECT_EQ(window.countWebPage(), 5u);
  // At five pages, appendWebPage refuses and returns 0, and neither the page count nor the tab bar
  // changes.
  EXPECT_EQ(window.appendWebPage(0, nullptr), 0u) << "a sixth page is refused";
  EXPECT_EQ(window.countWebPage(), 5u);
  EXPECT_EQ(window.findViewByTag(u"tabHost").countChildren(), 5);
}

TEST_F(PanekitMultiWebWndTest, SelectingAPageLaysItsBrowserOverTheBrowserArea) {
  const unsigned first = window.appendWebPage(0, nullptr);
  const unsigned second = window.appendWebPage(0, nullptr);
  ASSERT_TRUE(window.selectWebPage(first));
  EXPECT_EQ(window.selectedWebPageId(), first);
  EXPECT_TRUE(IsWindowVisible(pageWindow(first)));
  EXPECT_FALSE(IsWindowVisible(pageWindow(second)));
  const std::vector<int> area = RegionOf(window.findViewByTag(u"wtlBrowser"));
  RECT rect {};
  GetWindowRect(pageWindow(first), &rect);
  POINT origin {0, 0};
  ClientToScreen(window.getHWND(), &origin);
  // Converts the browser's screen rectangle into the window's client coordinates, to compare it
  // with the browser area's left, top, width and height.
  EXPECT_EQ(std::vector<int>({rect.left - origin.x, rect.top - origin.y, rect.right - rect.left, rect.bottom - rect.top}), area);

  ClickView(tabOf(1));
  EXPECT_EQ(window.selectedWebPageId(), second) << "a tab clicked";
  EXPECT_TRUE(IsWindowVisible(pageWindow(second)));
  EXPECT_FALSE(IsWindowVisible(pageWindow(first)));

  SetWindowPos(window.getHWND(), nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(pageWindow(second), &rect);
  // Here the browser area is 2 px narrower than the window, and the page is resized to follow it.
  EXPECT_EQ(rect.right - rect.left, 700 - 2) << "the page follows the browser area's new size";
  EXPECT_FALSE(window.selectWebPage(12345));
}

TEST_F(PanekitMultiWebWndTest, PagesNavigateCallScriptsAndTakeTitles) {
  // This page is added before the sink is set, so it reports no events.
  const unsigned before = window.appendWebPage(0, nullptr);
  window.SetWebEventSink(&events);
  const unsigned page = window.appendWebPage(0, nullptr);
  const std::u16string url = WritePage(home, "multi.html", "", "function echo(a) { return 'echo ' + a; }");
  // A null URL and an unknown page ID both make navigate return false.
  EXPECT_FALSE(window.navigate(page, nullptr));
  EXPECT_FALSE(window.navigate(98765, url.c_str()));
  EXPECT_TRUE(window.navigate(before, url.c_str()));
  EXPECT_TRUE(window.navigate(page, url.c_str()));
  ASSERT_TRUE(WaitForDocument(events, "multi.html"));
  std::u16string result;
  vp::VPStringArgW sink(result);
  const WCHAR* arguments[] = {u"hi"};
  // Repeats the call until it succeeds, since the script function exists only after that page's
  // document has loaded.
  ASSERT_TRUE(ks_testing::WaitUntil([&] {
    window.callScriptFuntion(before, u"echo", 1, arguments, &sink);
    return result == u"echo hi";
  }));
  EXPECT_EQ(events.linesOf({"DocumentComplete"}).size(), 1u) << "only pages appended after the sink was set hear it";
  EXPECT_FALSE(window.callScriptFuntion(98765, u"echo", 1, arguments, &sink));

  window.SetWebPageTitle(page, u"游戏");
  EXPECT_EQ(std::u16string(tabOf(1).findViewByTag(u"tabItemText").getText()), u"游戏");
  // Page ID 0 and an empty title are both ignored, so the tab text stays as it was.
  window.SetWebPageTitle(0, u"nothing");
  window.SetWebPageTitle(page, u"");
  EXPECT_EQ(std::u16string(tabOf(1).findViewByTag(u"tabItemText").getText()), u"游戏");
  EXPECT_FALSE(window.execScriptString(u"document.title = 'x';")) << "runs nothing";
}

TEST_F(PanekitMultiWebWndTest, WithoutPagesThereIsNothingToForward) {
  MSG message {};
  // With no pages there is no browser to pass the message to, so 0 comes back.
  EXPECT_EQ(window.ForwardMsg(&message), 0);
  EXPECT_EQ(window.selectedWebPageId(), 0u);
  EXPECT_FALSE(window.existWebPage(1));
}

TEST_F(PanekitMultiWebWndTest, DestroyingTheWindowClosesEveryPage) {
  const unsigned first = window.appendWebPage(0, nullptr);
  const unsigned second = window.appendWebPage(0, nullptr);
  EXPECT_TRUE(window.existWebPage(first));
  // Destroying the window removes every page and its tab bar, so later appends fail with 0.
  EXPECT_TRUE(window.destroyWindow());
  EXPECT_EQ(window.countWebPage(), 0u);
  EXPECT_FALSE(window.existWebPage(second));
  EXPECT_EQ(window.appendWebPage(0, nullptr), 0u) << "no window, no tab bar";
}
