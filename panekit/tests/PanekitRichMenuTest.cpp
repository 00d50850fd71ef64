// The rich menu: its size from its items, its place on the screen (set by the window system's test
// hook), its clicks and when it hides, and a host that clears or deletes it from a click.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PanekitRichMenu.h"
#include "support/PanekitTesting.h"
#include "support/SkinFixture.h"
#include "testing/WaitUntil.h"
#include "user/User.h"

using ks_testing::WaitUntil;
using panekit_testing::ClickView;
using panekit_testing::RegionOf;
using panekit_testing::SkinManager;

namespace {

// Used below as both the screen and the work area, so the menu may use the whole 1280 x 800.
const RECT kScreen {0, 0, 1280, 800};
// The height of each item: n items make the menu n * 24 px high.
constexpr int kItemHeight = 24;

// The host: its sink records every event kind, its clicks run `onClick`.
class MenuHost final : public IVPDUIFrameEvent {
 public:
  int onEvent(vp::dui::VPDUIView, VPEventContainerArgs* args, vp::dui::VPDUIFrame*) override {
    // Only item clicks are recorded, as "sink <id>", so the order against "click ..." entries can
    // be checked.
    if (args->eventType == vp::dui::kEventKindItemClick) heard.push_back("sink " + std::to_string(args->itemId));
    return -1;
  }
  int onDraw(vp::dui::VPDUIView, VPEventContainerArgs*) override { return -1; }

  void clicked(PanekitMenuItem item, vp::dui::VPDUIView, VPEventContainerArgs args) {
    heard.push_back("click " + std::to_string(args.itemId) + " extra " + std::to_string(item.getExtraData()));
    // onClick can clear or delete the menu while the click is still being handled.
    if (onClick) onClick();
  }

  std::vector<std::string> heard;
  std::function<void()> onClick;
};

std::vector<LONG> EdgesOf(HWND window) {
  RECT rect {};
  GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

class PanekitRichMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    winport::SetPrimaryScreenForTesting(&kScreen, &kScreen);
    // On the heap so that a click's callback can delete it through reset.
    menu = std::make_unique<PanekitRichMenu>();
    ASSERT_TRUE(menu->initWindow(SkinManager(), &host, nullptr));
    // 1 means the menu's window was made.
    ASSERT_EQ(menu->createMenu(nullptr, nullptr), 1);
  }
  void TearDown() override {
    // The menu goes before the screen hook is undone.
    menu.reset();
    winport::SetPrimaryScreenForTesting(nullptr, nullptr);
  }

  // Items as wide as given, each clicked into the host.
  std::vector<PanekitMenuItem> appendItems(const std::vector<int>& widths) {
    std::vector<PanekitMenuItem> items;
    for (int width : widths) {
      items.push_back(menu->appendMenu(u"item", PanekitMenuClick(&host, &MenuHost::clicked)));
      // fixWidth sets each item's width, from which the menu's width follows.
      items.back().toViewStub().setAttribute(u"fixWidth", static_cast<long>(width));
    }
    return items;
  }

  MenuHost host;
  std::unique_ptr<PanekitRichMenu> menu;
};

}  // namespace

TEST(PanekitRichMenu, ItemsOfAMenuWithoutItsWindowAreEmpty) {
  PanekitRichMenu menu;
  EXPECT_FALSE(menu.isValid());
  // Before initWindow there is no window: the item is empty and the setters below change nothing,
  // so its extra data stays 0.
  PanekitMenuItem item = menu.appendMenu(u"early");
  EXPECT_FALSE(item.isValid());
  item.setExtraData(7);
  item.setText(u"nothing");
  item.setIconSkin(u"vp_ico_viewtalk", 0);
  EXPECT_EQ(item.getExtraData(), 0u);
  EXPECT_FALSE(item.toViewStub().isValid());
  menu.popupMenu(10, 10, PanekitRichMenu::PopupBelowOrAbove);

  menu.initWindow(SkinManager(), nullptr, nullptr);
  // That layout has no menu host: 0, though the window exists and the menu counts as valid.
  EXPECT_EQ(menu.createMenu(u"wtl_window", nullptr), 0) << "no menu host in that layout";
  EXPECT_TRUE(menu.isValid());
  EXPECT_FALSE(menu.appendCustomMenu(u"wtl_menu_item").isValid());
}

TEST_F(PanekitRichMenuTest, TheMenuIsAsWideAsItsWidestItemAndAsHighAsAllOfThem) {
  const std::vector<PanekitMenuItem> items = appendItems({80, 120, 100});
  const HWND window = menu->getHWND();
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
            WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  EXPECT_FALSE(IsWindowVisible(window));
  menu->popupMenu(10, 10, PanekitRichMenu::PopupBelowOrAbove);
  EXPECT_TRUE(IsWindowVisible(window));
  // Widths 80, 120 and 100 give a menu 122 wide, 2 px more than the widest item: right edge 10 +
  // 122 = 132, and bottom 10 + 72.
  EXPECT_EQ(EdgesOf(window), (std::vector<LONG> {10, 10, 132, 10 + 3 * kItemHeight}));
  for (const PanekitMenuItem& item : items) {
    EXPECT_EQ(RegionOf(item.toViewStub())[2], 120) << "each item as wide as the widest";
  }
  // An open menu takes the focus; losing the focus hides it again.
  EXPECT_EQ(GetFocus(), window);
}

TEST_F(PanekitRichMenuTest, TheMenuStaysOnTheScreenAsItsWaySays) {
  appendItems({80, 120, 100});
  const int height = 3 * kItemHeight;
  struct Case {
    int x;
    int y;
    PanekitRichMenu::PopupWay way;
    LONG left;
    LONG top;
  };
  // Width 122 and height 72. At x 1230 the menu would end at 1352, so it moves left to 1158. At y
  // 770 the way BelowOrAbove flips it above, to 698. Above at 30 would reach -42, so its top is
  // held at 0. Below at 900 comes up to 728. A left edge of -40 is kept.
  const Case cases[] = {
      {1230, 10, PanekitRichMenu::PopupBelowOrAbove, 1280 - 122, 10},
      {10, 770, PanekitRichMenu::PopupBelowOrAbove, 10, 770 - height},
      {10, 770, PanekitRichMenu::PopupBelow, 10, 770},  // partly off the screen
      {10, 300, PanekitRichMenu::PopupAbove, 10, 300 - height},
      {10, 30, PanekitRichMenu::PopupAbove, 10, 0},
      {10, 900, PanekitRichMenu::PopupBelow, 10, 800 - height},  // below the screen: all of it comes up
      {-40, 10, PanekitRichMenu::PopupBelowOrAbove, -40, 10},
  };
  for (const Case& c : cases) {
    // Hidden before each case, so each popupMenu places the menu afresh.
    menu->hideMenu();
    menu->popupMenu(c.x, c.y, c.way);
    EXPECT_EQ(EdgesOf(menu->getHWND()), (std::vector<LONG> {c.left, c.top, c.left + 122, c.top + height}))
        << c.x << ", " << c.y << " way " << c.way;
  }
  // A screen narrower than the menu: it starts at its left edge.
  const RECT narrow {0, 0, 100, 800};
  // Narrower than the 122 px menu: its left edge is held at the screen's left edge.
  winport::SetPrimaryScreenForTesting(&narrow, &narrow);
  menu->popupMenu(50, 10, PanekitRichMenu::PopupBelowOrAbove);
  EXPECT_EQ(EdgesOf(menu->getHWND())[0], 0);
}

TEST_F(PanekitRichMenuTest, AMenuWithoutVisibleItemsDoesNotOpen) {
  // No items at all, then only a hidden one: in both cases the menu stays closed.
  menu->popupMenu(10, 10, PanekitRichMenu::PopupBelowOrAbove);
  EXPECT_FALSE(IsWindowVisible(menu->getHWND()));
  const PanekitMenuItem item = menu->appendMenu(u"hidden");
  item.toViewStub().setVisible(false);
  menu->popupMenu(10, 10, PanekitRichMenu::PopupBelowOrAbove);
  EXPECT_FALSE(IsWindowVisible(menu->getHWND()));
}

TEST_F(PanekitRichMenuTest, ItemsShowTheirTextsAndClearingStartsTheIdsAgain) {
  PanekitMenuItem first = menu->appendMenu(u"打开");
  const PanekitMenuItem second = menu->appendCustomMenu(u"wtl_menu_item");
  EXPECT_EQ(std::u16string(first.toViewStub().findViewByTag(u"wtlMenuText").getText()), u"打开");
  // A custom item made from a layout has no text until one is set.
  EXPECT_EQ(std::u16string(second.toViewStub().findViewByTag(u"wtlMenuText").getText()), u"") << "no text set";
  // Item ids run from 1 in the order the items were added.
  EXPECT_EQ(first.toViewStub().getViewID(), 1u);
  EXPECT_EQ(second.toViewStub().getViewID(), 2u);
  first.setText(u"关闭");
  EXPECT_EQ(std::u16string(first.toViewStub().findViewByTag(u"wtlMenuText").getText()), u"关闭");
  first.setExtraData(42);
  PanekitMenuItem copy;
  // A copy made by assignment gives the same extra data.
  copy = first;
  EXPECT_EQ(copy.getExtraData(), 42u);
  EXPECT_FALSE(menu->appendCustomMenu(u"no_such_layout").isValid());

  menu->clearMenus();
  const PanekitMenuItem again = menu->appendMenu(u"again");
  // Ids restart at 1 after clearMenus.
  EXPECT_EQ(again.toViewStub().getViewID(), 1u);
  menu->popupMenu(10, 10, PanekitRichMenu::PopupBelowOrAbove);
  EXPECT_EQ(RegionOf(again.toViewStub())[3], kItemHeight);
}

TEST_F(PanekitRichMenuTest, AClickRunsTheItemsCallbackBeforeTheHostSinkAndTheReleaseHidesTheMenu) {
  std::vector<PanekitMenuItem> items = appendItems({100, 100});
  items[1].setExtraData(9);
  menu->popupMenu(10, 10, PanekitRichMenu::PopupBelowOrAbove);
  ClickView(items[1].toViewStub());
  // The item's callback runs first and the host's sink second, both with the item's id, 2.
  EXPECT_EQ(host.heard, (std::vector<std::string> {"click 2 extra 9", "sink 2"}));
  // The hide comes with the release and may arrive after ClickView returns, so the test waits for
  // it.
  EXPECT_TRUE(WaitUntil([this] { return !IsWindowVisible(menu->getHWND()); }));
}

TEST_F(PanekitRichMenuTest, LosingActivationOrTheFocusHidesTheMenu) {
  appendItems({100});
  struct Case {
    UINT message;
    WPARAM wParam;
    bool hides;
  };
  const Case cases[] = {
      {WM_ACTIVATE, WA_ACTIVE, false},   {WM_ACTIVATE, WA_CLICKACTIVE, false}, {WM_ACTIVATE, WA_INACTIVE, true},
      {WM_ACTIVATEAPP, TRUE, false},     {WM_ACTIVATEAPP, FALSE, true},        {WM_KILLFOCUS, 0, true},
  };
  for (const Case& c : cases) {
    menu->popupMenu(10, 10, PanekitRichMenu::PopupBelowOrAbove);
    // Each of these messages answers 0, whether or not it hides the menu.
    EXPECT_EQ(SendMessageW(menu->getHWND(), c.message, c.wParam, 0), 0);
    EXPECT_EQ(IsWindowVisible(menu->getHWND()) == FALSE, c.hides) << c.message << " " << c.wParam;
  }
}

// The host clears or deletes the menu from a click's callback: the records and the menu live until
// the callback has returned.
TEST_F(PanekitRichMenuTest, AHostThatClearsOrDeletesTheMenuFromAClickDoesSoSafely) {
  std::vector<PanekitMenuItem> items = appendItems({100, 100});
  menu->popupMenu(10, 10, PanekitRichMenu::PopupBelowOrAbove);
  host.onClick = [this] { menu->clearMenus(); };
  ClickView(items[0].toViewStub());
  // Clearing from inside the callback still lets the sink hear the click.
  EXPECT_EQ(host.heard, (std::vector<std::string> {"click 1 extra 0", "sink 1"}));
  // After the clear, ids start again at 1.
  EXPECT_EQ(menu->appendMenu(u"fresh").toViewStub().getViewID(), 1u);

  items = appendItems({100});
  menu->popupMenu(10, 10, PanekitRichMenu::PopupBelowOrAbove);
  const HWND window = menu->getHWND();
  host.heard.clear();
  // Deletes the menu from inside its own click: the sink still hears it, and the window goes
  // afterwards, which is why the test waits for it.
  host.onClick = [this] { menu.reset(); };
  ClickView(items[0].toViewStub());
  EXPECT_EQ(menu, nullptr);
  EXPECT_EQ(host.heard, (std::vector<std::string> {"click 2 extra 0", "sink 2"})) << "the sink still hears it";
  EXPECT_TRUE(WaitUntil([window] { return !IsWindow(window); }));
}
