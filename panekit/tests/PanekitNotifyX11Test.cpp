// Pops, tips, menus and drop-down lists on a real X server (Xvfb of any size, no window manager):
// where they appear on the screen, and real clicks on them.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PanekitComboDropDown.h"
#include "PanekitPop.h"
#include "PanekitRichMenu.h"
#include "PanekitTips.h"
#include "kernel/TextConversion.h"
#include "support/PanekitTesting.h"
#include "support/X11Commands.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "user/User.h"
#include "vpuifrm/VPDUIWindow.h"

using ks_testing::WaitUntil;
using panekit_testing::ClickAt;
using panekit_testing::OwnedWindows;
using panekit_testing::RegionOf;
using panekit_testing::RunCommand;
using panekit_testing::ScreenPointOf;
using panekit_testing::ScreenshotShowing;
using panekit_testing::SkinManager;

namespace {

// The pretended task bar's height: SetUp takes it off the bottom of the real screen to make the
// work area, so the pop's expected edges follow whatever size Xvfb was started with.
constexpr LONG kTaskBarHeight = 40;
// Exact ARGB values that the screenshots are compared with, so any change to the skin's colours
// breaks these checks; kHeadBlue is also the colour that hostPainted and the pop test read from
// title bars.
constexpr QRgb kHeadBlue = 0xFF3D95E6;
constexpr QRgb kTipPanel = 0xFFFFFBE6;
constexpr QRgb kMenuLine = 0xFFA0A0A0;
constexpr QRgb kListLine = 0xFF7F9DB9;

// Gives the window's screen rectangle in the order {left, top, right, bottom}, which is the order
// of every expected edge vector in this file.
std::vector<LONG> EdgesOf(HWND window) {
  RECT rect {};
  GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

// Light pixels (a button's glyph on the title bar's blue) in the 9 x 9 square around a point.
int LightPixelsAround(const QImage& image, POINT point) {
  // The square runs from point-4 to point+4 on both axes, which is 81 pixels; each pixel whose
  // gray is above 200 counts once.
  int light = 0;
  for (int x = point.x - 4; x <= point.x + 4; ++x) {
    for (int y = point.y - 4; y <= point.y + 4; ++y) light += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
  }
  return light;
}

// Hears the menu's item clicks and the drop-down's notices.
class Host final : public IVPCombBoxDropDownSink {
 public:
  void onDropDownShow(bool) override {}
  // Only a selection that carries text is kept, converted to UTF-8; other reasons leave `chosen`
  // empty, which is what the drop-down test waits on.
  void onDropDownNotify(const WCHAR* text, int reason) override {
    if (reason == kDropDownSelected && text != nullptr) chosen = winport::Utf16ToUtf8(text);
  }
  // Keeps the clicked item's extra data; the menu test sets it to index + 1, so 0 still means that
  // no click has been heard.
  void clicked(PanekitMenuItem item, vp::dui::VPDUIView, VPEventContainerArgs) { menuChoice = item.getExtraData(); }

  std::string chosen;
  DWORD menuChoice = 0;
};

class PanekitNotifyX11Test : public testing::Test {
 protected:
  // The real screen with a task bar pretended along its bottom, so that what the tests place by
  // the work area lies on the screen whatever its size.
  void SetUp() override {
    // Without DISPLAY there is no X server to place windows on, so every test stops here.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    screen = RECT {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // The work area must keep a positive height once the task bar is taken off.
    ASSERT_GT(screen.bottom, kTaskBarHeight);
    workArea = RECT {0, 0, screen.right, screen.bottom - kTaskBarHeight};
    // Makes the window system's screen queries answer with these rectangles; TearDown passes nulls
    // so that later tests see the real screen again.
    winport::SetPrimaryScreenForTesting(&screen, &workArea);
  }
  void TearDown() override { winport::SetPrimaryScreenForTesting(nullptr, nullptr); }

  QImage screenshotShowing(const std::string& name, const std::function<bool(const QImage&)>& shows) {
    // The shots go under the temporary home, and `shows` tells the helper which frame to wait for.
    return ScreenshotShowing(home.path(), name, shows);
  }
  // A skinned host window at (100, 100), 600 x 400.
  void makeHost() {
    host.initWindow(SkinManager(), nullptr, nullptr);
    // The rectangle is left, top, right, bottom: (100, 100) to (700, 500) is 600 x 400.
    ASSERT_NE(host.createWindow(u"wtl_window", nullptr, _VP_RECT {100, 100, 700, 500}, WS_POPUP | WS_VISIBLE), nullptr);
  }

  // The host's frame is drawn: its title bar, its body and its close button.
  bool hostPainted(const QImage& image) {
    // (200, 110) lies 100 px into the title bar and 10 px below its top; (400, 300) lies in the
    // body, which must be white; the close button's glyph must give more than 5 light pixels.
    const POINT close = ScreenPointOf(host.findViewByTag(u"wtlBtnClose"));
    return image.pixel(200, 110) == kHeadBlue && image.pixel(400, 300) == 0xFFFFFFFF &&
           LightPixelsAround(image, close) > 5;
  }

  ks_testing::TempHome home;
  VPDUIWindow host;
  RECT screen {};
  RECT workArea {};
};

}  // namespace

TEST_F(PanekitNotifyX11Test, APopShowsAtTheWorkAreasBottomRightAndClosesFromItsButton) {
  const std::filesystem::path page = home.path() / "pop.html";
  // An empty page on disk serves as the url; the visible text comes from the JSON's data.
  std::ofstream(page) << "<html><body></body></html>";
  ASSERT_EQ(PanekitPop::panekit_pop_init(SkinManager()), 0);
  const std::string json = "{\"type\": 2, \"data\": \"<h1>news</h1>\", \"url\": \"file://" + page.string() + "\"}";
  const int id = PanekitPop::panekit_pop_new(winport::Utf8ToUtf16(json).c_str(), nullptr);
  ASSERT_EQ(PanekitPop::panekit_pop_show(id, nullptr), 0);
  // 277 x 183, its right edge 10 px inside the work area's, its bottom on the work area's.
  const std::vector<LONG> edges {workArea.right - 10 - 277, workArea.bottom - 183, workArea.right - 10,
                                 workArea.bottom};
  // Each poll scans all windows owned by nobody for a visible one with exactly the expected edges;
  // the 60 seconds allow for the page's loading. For example, on a 1280 x 800 screen the edges are
  // {993, 577, 1270, 760}.
  HWND pop = nullptr;
  EXPECT_TRUE(WaitUntil([&] {
    for (HWND window : OwnedWindows(nullptr)) {
      if (IsWindowVisible(window) && EdgesOf(window) == edges) pop = window;
    }
    return pop != nullptr;
  }, std::chrono::seconds(60))) << "the pop shown";
  ASSERT_NE(pop, nullptr);
  // The close button's glyph is looked for 17 px left of the pop's right edge and 16 px below its
  // top.
  const POINT closeButton {edges[2] - 17, edges[1] + 16};
  // Counts pixels with gray below 100 in the body: 2 px in from the sides and the bottom, and 32
  // px below the top so that the title bar is skipped; more than 30 means the data's text was
  // drawn.
  const auto darkPixelsInBody = [&](const QImage& image) {
    int dark = 0;
    for (int x = edges[0] + 2; x < edges[2] - 2; ++x) {
      for (int y = edges[1] + 32; y < edges[3] - 2; ++y) dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    }
    return dark;
  };
  // The page loads and the pop paints on this thread: the screenshots wait for all of it.
  const QImage shot = screenshotShowing("pop", [&](const QImage& image) {
    return image.pixel(edges[0] + 100, edges[1] + 10) == kHeadBlue && LightPixelsAround(image, closeButton) > 5 &&
           darkPixelsInBody(image) > 30;
  });
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.pixel(edges[0] + 100, edges[1] + 10), kHeadBlue) << "its title bar";
  // Three pixels above the pop's top must not be the title blue, so the pop starts exactly at
  // edges[1].
  EXPECT_NE(shot.pixel(edges[0] + 100, edges[1] - 3), kHeadBlue) << "nothing above it";
  EXPECT_GT(LightPixelsAround(shot, closeButton), 5) << "its close button";
  EXPECT_GT(darkPixelsInBody(shot), 30) << "the page shows the data";

  // xdotool moves the real pointer and clicks through the X server, so the pop is exercised the
  // way a user's click reaches it.
  ASSERT_TRUE(RunCommand("xdotool", ClickAt(closeButton)));
  // IsWindow turning false means the window was destroyed, not merely hidden.
  EXPECT_TRUE(WaitUntil([pop] { return !IsWindow(pop); })) << "a real click on its close button";
  PanekitPop::panekit_pop_uninit();
}

TEST_F(PanekitNotifyX11Test, ACornerTipLiesTwoPixelsBelowItsAnchorCentredOnIt) {
  makeHost();
  const std::filesystem::path file = home.path() / "tips.xml";
  // The tip's file anchors a corner tip to the host's close button by its tag.
  std::ofstream(file) << R"(<tips><corner><wndData targetTag="wtlBtnClose" cornerStyle="0x104"/></corner></tips>)";
  ASSERT_EQ(PanekitTips::panekit_tips_init(SkinManager()), 0);
  // The config names the file and the node inside it that describes this tip.
  const std::string config = "{\"file\": \"" + file.string() + "\", \"node\": \"corner\"}";
  const unsigned id = PanekitTips::panekit_tips_new(TipCorner, winport::Utf8ToUtf16(config).c_str(), nullptr);
  const vp::dui::VPDUIView anchor = host.findViewByTag(u"wtlBtnClose");
  ASSERT_EQ(PanekitTips::panekit_tips_show(id, host.rootView()), 0);
  const POINT middle = ScreenPointOf(anchor);
  // ScreenPointOf gives the anchor's middle, and RegionOf's [2] and [3] are used as its width and
  // height, so the bottom is middle.y - h/2 + h. With a middle at 116 and h = 20, that is 126, and
  // the tip's top is 128.
  const int anchorBottom = middle.y - RegionOf(anchor)[3] / 2 + RegionOf(anchor)[3];
  // The anchor's left plus half its width, minus half of the tip's 176 px, centres the tip on the
  // anchor.
  const int left = (middle.x - RegionOf(anchor)[2] / 2) + RegionOf(anchor)[2] / 2 - 176 / 2;
  const int top = anchorBottom + 2;
  // The tip must be the only window the host owns, so [0] is the tip.
  ASSERT_EQ(OwnedWindows(host.getHWND()).size(), 1u);
  EXPECT_EQ(EdgesOf(OwnedWindows(host.getHWND())[0]), (std::vector<LONG> {left, top, left + 176, top + 41}));
  const QImage shot = screenshotShowing("corner-tip", [&](const QImage& image) {
    return image.pixel(left + 40, top + 20) == kTipPanel && hostPainted(image);
  });
  EXPECT_TRUE(hostPainted(shot)) << "the host under its tip";
  EXPECT_EQ(shot.pixel(left + 40, top + 20), kTipPanel) << "the tip's panel";
  EXPECT_EQ(shot.pixel(left + 40, top + 5), kHeadBlue) << "its frame's top line, below the corner";
  // Column 87 is next to the tip's centre at 88; row 1 lies 3 px under the anchor's bottom,
  // because the tip's top is already 2 px below it.
  EXPECT_EQ(shot.pixel(left + 87, top + 1), kHeadBlue) << "the corner's point, 3 px under the anchor";
  EXPECT_EQ(shot.pixel(left + 87, top + 3), kTipPanel) << "inside the corner";
  PanekitTips::panekit_tips_uninit();
}

TEST_F(PanekitNotifyX11Test, AMenuOpensAtItsPointAndARealClickChoosesAnItem) {
  // Declared before the menu so that it is destroyed after it; the menu's items call into it.
  Host sink;
  PanekitRichMenu menu;
  menu.initWindow(SkinManager(), nullptr, nullptr);
  // A return of 1 means the menu's window was made; a layout without a menu host gives 0.
  ASSERT_EQ(menu.createMenu(nullptr, nullptr), 1);
  const char16_t* texts[] = {u"打开游戏", u"设置", u"退出"};
  std::vector<PanekitMenuItem> items;
  for (DWORD index = 0; index < 3; ++index) {
    items.push_back(menu.appendMenu(texts[index], PanekitMenuClick(&sink, &Host::clicked)));
    // Extra data 1, 2, 3, so a click on the second item leaves menuChoice at 2.
    items.back().setExtraData(index + 1);
  }
  menu.popupMenu(300, 200, PanekitRichMenu::PopupBelowOrAbove);
  const std::vector<LONG> edges = EdgesOf(menu.getHWND());
  EXPECT_EQ(edges[0], 300);
  EXPECT_EQ(edges[1], 200);
  // Only left, top and bottom are fixed: three 24 px items give a bottom of 272. The width follows
  // the texts.
  EXPECT_EQ(edges[3], 200 + 3 * 24);
  const QImage shot = screenshotShowing("menu", [](const QImage& image) { return image.pixel(300, 200) == kMenuLine; });
  EXPECT_EQ(shot.pixel(300, 200), kMenuLine) << "the menu's line at its point";
  // The pixel diagonally outside the top-left corner must not be the line, so the menu begins
  // exactly at (300, 200).
  EXPECT_EQ(shot.pixel(299, 199) == kMenuLine, false);
  int text = 0;
  // The second item spans rows 224 to 247 (200 + 24 up to 200 + 48); dark pixels are counted from
  // x 330 to 2 px inside the right edge.
  for (int x = 330; x < edges[2] - 2; ++x) {
    for (int y = 224; y < 248; ++y) text += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
  }
  EXPECT_GT(text, 20) << "the second item's text";

  ASSERT_TRUE(RunCommand("xdotool", ClickAt(ScreenPointOf(items[1].toViewStub()))));
  // Waits for both the callback and the hide, because the hide can come after the callback has
  // run.
  EXPECT_TRUE(WaitUntil([&] { return sink.menuChoice != 0 && !IsWindowVisible(menu.getHWND()); }));
  EXPECT_EQ(sink.menuChoice, 2u);
}

TEST_F(PanekitNotifyX11Test, ADropDownOpensUnderItsPointAndARealClickChoosesAnItem) {
  makeHost();
  Host sink;
  // Creates the list for the host's window, and dropAt's point is read in the host's client
  // coordinates.
  CComPtr<IVPCombBoxDropDown> list = panekit_combox_dropdown_create(host.getHWND(), SkinManager());
  ASSERT_NE(list, nullptr);
  list->setSink(&sink, 0, false);
  list->addItem(u"10001", -1, nullptr);
  // The returned number is used below as the item's view handle, to find its place on the screen.
  const unsigned second = list->addItem(u"10002", -1, nullptr);
  list->addItem(u"10003", -1, nullptr);
  // The expectations read these as a client point (50, 60) and a width of 200.
  list->dropAt(50, 60, 200);
  list->show(true);
  ASSERT_TRUE(list->isVisible());
  // The host's client point (50, 60) is (150, 160) on the screen.
  const QImage shot = screenshotShowing("drop-down", [](const QImage& image) { return image.pixel(150, 160) == kListLine; });
  EXPECT_EQ(shot.pixel(150, 160), kListLine) << "the list's line at its point";
  // Column 349 = 150 + 200 - 1 is the right line, and row 160 + 72 + 1 = 233 lies on the bottom
  // line, below the top line and three 24 px items.
  EXPECT_EQ(shot.pixel(349, 160 + 3 * 24 + 1), kListLine) << "200 wide, 3 items and its lines high";
  // (250, 200) lies inside the items, 40 px below the list's top.
  EXPECT_EQ(shot.pixel(250, 200), 0xFFFFFFFFu) << "its items' white";

  ASSERT_TRUE(RunCommand("xdotool", ClickAt(ScreenPointOf(vpdui_view_handle(second)))));
  // The list must both report the choice and hide before the text is checked.
  EXPECT_TRUE(WaitUntil([&] { return !sink.chosen.empty() && !list->isVisible(); }));
  EXPECT_EQ(sink.chosen, "10002");
}
