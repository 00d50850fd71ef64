// Lists and menu hosts: their items' places, selection, scrolling, order and what they report.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RecordingSink.h"
#include "support/SkinFixture.h"
#include "testing/WaitUntil.h"
#include "user/User.h"
#include "vpuifrm/VPDUIWindow.h"

using vp::dui::kDrawStateHover;
using vp::dui::kDrawStateNormal;
using vp::dui::kDrawStateSelected;
using vp::dui::kEventKindDrawState;
using vp::dui::kEventKindItemClick;
using vp::dui::ListView;
using vp::dui::MenuHost;
using vp::dui::VPDUIView;
using vpuifrm_testing::Click;
using vpuifrm_testing::MoveTo;
using vpuifrm_testing::RecordedEvent;
using vpuifrm_testing::RecordingSink;

namespace {

// A list showing three 24 px items at (10, 10) and a menu host with a 60 px column at (120, 10).
constexpr char kItemsLayout[] = R"(<layout id="items" size="200,200">
  <view tag="root" bgColor="#FFFFFFFF">
    <list tag="list" id="606000" fixPos="10,10,100,72"/>
    <menuhost tag="menu" id="20120100" fixPos="120,10,80,150" itemWidth="60"/>
  </view>
</layout>)";

// An item whose look is a strip of three colours: normal, hover, selected.
constexpr char kStateItemLayout[] = R"(<layout id="stateItem" size="50,24"><view skin="states"/></layout>)";

// The item layout most tests use is a 24 px high row. Its delete image has a negative x, so in a
// 100 px wide item it spans x 100 - 16 - 2 = 82 to 98 and y 4 to 20. With the item at window x 10,
// that is 92 to 108.
constexpr char kItemLayout[] = R"(<layout id="item" size="50,24">
  <view tag="itemBg"><text tag="itemText" fixPos="0,0,30,24"/><image tag="del" fixPos="-2,4,16,16"/></view>
</layout>)";

// Orders items by their extra data.
class ByExtraData : public ListView::IVPCompListItem {
 public:
  // Returns true when the first item's extra data is smaller and ignores the trailing arguments.
  // The sort test expects items with equal keys to keep their earlier order.
  bool compListItem(VPDUIView first, VPDUIView second, DWORD_PTR, DWORD_PTR) override {
    return first.getExtraData() < second.getExtraData();
  }
};

// Builds one visible pop-up from the items layout, with the fixture's sink receiving its events.
// It then hands each test the list and the menu host, found by tag.
class ItemsTest : public testing::Test {
 protected:
  void SetUp() override {
    skin.writeLayout("items", kItemsLayout);
    skin.writeLayout("item", kItemLayout);
    skin.writeLayout("stateItem", kStateItemLayout);
    // Writes the states image: a strip of three colours. The last test expects an item root drawn
    // with this skin to pick the colour by the item's draw state.
    skin.writeImage("states", 10, 10, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    window.initWindow(skin.manager(), &sink, &sink);
    // With an empty rectangle, the window takes the layout's own 200 by 200 size.
    made = window.createWindow(u"items", nullptr, _VP_RECT(), WS_POPUP | WS_VISIBLE);
    ASSERT_NE(made, nullptr);
    // toList gives an invalid view for a view of another kind, as the first test checks. These
    // asserts therefore stop the test when a tag finds the wrong view.
    list = window.findViewByTag(u"list").toList();
    menu = window.findViewByTag(u"menu").toMenuHost();
    ASSERT_TRUE(list.isValid());
    ASSERT_TRUE(menu.isValid());
  }

  // Appends count items with ids 101 upward. Index -1 adds at the end, so fill(3) gives 101, 102,
  // 103 in that order.
  void fill(int count) {
    for (int i = 1; i <= count; ++i) ASSERT_TRUE(list.addItem(u"item", 100 + i, -1).isValid());
  }

  // Returns x, y, width and height in window coordinates. The first item of the list at (10, 10)
  // reads {10, 10, 100, 24}.
  static std::vector<int> Region(const VPDUIView& view) {
    std::vector<int> region(4, 0);
    view.getViewRegion(&region[0], &region[1], &region[2], &region[3]);
    return region;
  }

  // Returns item ids in child order, which is the order the list shows them in.
  std::vector<unsigned> itemIds() const {
    std::vector<unsigned> ids;
    for (int i = 0; i < list.countChildren(); ++i) ids.push_back(list.findChildByIndex(i).getViewID());
    return ids;
  }

  vpuifrm_testing::SkinFixture skin;
  RecordingSink sink;
  VPDUIWindow window;
  HWND made = nullptr;
  ListView list;
  MenuHost menu;
};

}  // namespace

TEST_F(ItemsTest, ListItemsStandOneBelowTheOtherAsHighAsTheirLayout) {
  fill(2);
  const VPDUIView first = list.findViewByID(101);
  // Index 1 inserts between 101 and 102, so the new item takes y 10 + 24 = 34 and pushes 102 down
  // to 58.
  const VPDUIView inserted = list.addItem(u"item", 150, 1);
  ASSERT_TRUE(inserted.isValid());
  EXPECT_EQ(inserted.getViewType(), vp::dui::kViewTypeListItem);
  EXPECT_EQ(list.getViewType(), vp::dui::kViewTypeList);
  EXPECT_EQ(menu.getViewType(), vp::dui::kViewTypeMenuHost);
  EXPECT_EQ(itemIds(), (std::vector<unsigned> {101, 150, 102}));
  EXPECT_EQ(Region(first), (std::vector<int> {10, 10, 100, 24}));
  EXPECT_EQ(Region(inserted), (std::vector<int> {10, 34, 100, 24}));
  EXPECT_TRUE(inserted.findViewByTag(u"itemText").isValid()) << "the layout's views inside";

  // While the inserted item is hidden, 102 moves up into its place at y 34. Once it is shown
  // again, its own 70 px width replaces the list's 100.
  inserted.setAttribWidth(70);
  inserted.setVisible(false);
  EXPECT_EQ(Region(list.findViewByID(102)), (std::vector<int> {10, 34, 100, 24})) << "a hidden item takes no space";
  inserted.setVisible(true);
  EXPECT_EQ(Region(inserted)[2], 70) << "its own width wins";

  // Adding fails for a duplicate id and for a layout id with no file. Deleting the same id twice
  // fails the second time and leaves the earlier handle invalid.
  EXPECT_FALSE(list.addItem(u"item", 150, -1).isValid()) << "the id is taken";
  EXPECT_FALSE(list.addItem(u"missing", 160, -1).isValid());
  EXPECT_TRUE(list.delItem(150));
  EXPECT_FALSE(list.delItem(150));
  EXPECT_FALSE(inserted.isValid());
  EXPECT_TRUE(list.delChildren());
  EXPECT_EQ(list.countChildren(), 0);
  EXPECT_FALSE(window.rootView().toList().isValid()) << "a view of another kind";
}

TEST_F(ItemsTest, SelectionAndHoverReportDrawStatesAndAClickSelectsAfterItIsReported) {
  fill(3);
  // getItem with these arguments returns the selected item, or an invalid view when nothing is
  // selected.
  EXPECT_FALSE(list.getItem(0, 1, true).isValid()) << "nothing selected";
  // Selecting reports exactly one draw-state record. That record carries the item's handle, id and
  // index but the list's tag.
  ASSERT_TRUE(list.setCurSelItem(102, false));
  EXPECT_EQ(list.getItem(0, 1, true), list.findViewByID(102));
  EXPECT_FALSE(list.getItem(0, 2, true).isValid()) << "only the selected item is asked for";
  std::vector<RecordedEvent> states = sink.of(kEventKindDrawState);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].view, list.findViewByID(102).getHandle());
  EXPECT_EQ(states[0].viewTag, u"list") << "the record names the list";
  EXPECT_EQ(states[0].itemId, 102u);
  EXPECT_EQ(states[0].itemIndex, 1);
  EXPECT_EQ(states[0].itemState, kDrawStateSelected);

  // Clearing first means the move and click below are counted on their own. The pointer at (20,
  // 15) is over item 101, which reports hover.
  sink.events.clear();
  MoveTo(made, 20, 15);
  EXPECT_EQ(sink.of(kEventKindDrawState).back().itemState, kDrawStateHover);
  std::vector<int> order;
  // The hook runs while the click is being reported, so it captures which item is selected at that
  // moment: still 102.
  sink.answerEvent = [&](const RecordedEvent& event) {
    if (event.kind == kEventKindItemClick) order.push_back(list.getItem(0, 1, true).getViewID());
    return -1;
  };
  Click(made, 105, 20);  // the image inside the first item
  const std::vector<RecordedEvent> clicks = sink.of(kEventKindItemClick);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].viewId, 606000u);
  EXPECT_EQ(clicks[0].itemIndex, 0);
  EXPECT_EQ(clicks[0].itemId, 101u);
  EXPECT_EQ(clicks[0].clickTag, u"del");
  EXPECT_EQ(order, (std::vector<int> {102})) << "the old selection while the click is reported";
  EXPECT_EQ(list.getItem(0, 1, true).getViewID(), 101u);
  std::vector<int> lastStates;
  for (const RecordedEvent& event : sink.of(kEventKindDrawState)) lastStates.push_back(event.itemState);
  // After the hover, the click reports 102 going back to normal and then 101 becoming selected.
  EXPECT_EQ(lastStates, (std::vector<int> {kDrawStateHover, kDrawStateNormal, kDrawStateSelected}));

  // Deleting the selected item clears the selection, and an unknown id can't be selected.
  EXPECT_TRUE(list.delItem(101));
  EXPECT_FALSE(list.getItem(0, 1, true).isValid()) << "the selection went with its item";
  EXPECT_FALSE(list.setCurSelItem(999, false));
}

TEST_F(ItemsTest, OnlyDrawItemsTakeNoHoverSelectionOrClick) {
  fill(2);
  // With 101 marked onlyDraw, a move or click over it reports nothing and it can't be selected. y
  // 40 falls in 102, which spans 34 to 58, so that click is still reported.
  list.findViewByID(101).setAttribute(u"onlyDraw", 1L);
  sink.events.clear();
  MoveTo(made, 20, 15);
  Click(made, 20, 15);
  EXPECT_TRUE(sink.of(kEventKindDrawState).empty());
  EXPECT_TRUE(sink.of(kEventKindItemClick).empty());
  EXPECT_FALSE(list.setCurSelItem(101, false));
  EXPECT_FALSE(list.getItem(0, 1, true).isValid());
  Click(made, 20, 40);
  EXPECT_EQ(sink.of(kEventKindItemClick).size(), 1u) << "the item below it";
}

TEST_F(ItemsTest, TheListScrollsByItemsNeverPastItsLastFullPage) {
  fill(6);  // 144 px in a 72 px list
  EXPECT_EQ(list.getTopView().getViewID(), 101u);
  // With 103 on top, the items above it move up 24 px each: 101 sits at 10 - 2 * 24 = -38.
  ASSERT_TRUE(list.setTopView(list.findViewByID(103)));
  EXPECT_EQ(list.getTopView().getViewID(), 103u);
  EXPECT_EQ(Region(list.findViewByID(103))[1], 10);
  EXPECT_EQ(Region(list.findViewByID(101))[1], -38) << "above the list";
  Click(made, 20, 15);
  EXPECT_EQ(sink.of(kEventKindItemClick).back().itemId, 103u) << "what shows is what is clicked";

  // A request for 106 on top is clamped. Six 24 px items in a 72 px list leave room for three
  // rows, so 104 is the last possible top.
  ASSERT_TRUE(list.setTopView(list.findViewByID(106)));
  EXPECT_EQ(list.getTopView().getViewID(), 104u) << "the last three fill the list";
  EXPECT_FALSE(list.setTopView(menu)) << "not one of its items";

  // A wheel message carries screen coordinates, so the point inside the list is converted first.
  // One WHEEL_DELTA notch down moves three items, and one notch up moves back.
  list.setTopView(list.findViewByID(101));
  POINT onList {20, 20};
  ClientToScreen(made, &onList);
  SendMessageW(made, WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELONG(0, static_cast<WORD>(-WHEEL_DELTA))), MAKELPARAM(onList.x, onList.y));
  EXPECT_EQ(list.getTopView().getViewID(), 104u) << "a notch down: three items";
  SendMessageW(made, WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELONG(0, static_cast<WORD>(WHEEL_DELTA))), MAKELPARAM(onList.x, onList.y));
  EXPECT_EQ(list.getTopView().getViewID(), 101u);

  // Passing true scrolls only as far as needed. For 105 to show whole in the bottom row of three,
  // 103 goes on top; for 102, which is above the view, the top moves up to 102.
  ASSERT_TRUE(list.setCurSelItem(105, true));
  EXPECT_EQ(list.getTopView().getViewID(), 103u) << "scrolled until the item shows whole at the bottom";
  ASSERT_TRUE(list.setCurSelItem(102, true));
  EXPECT_EQ(list.getTopView().getViewID(), 102u) << "and up to it";
}

TEST_F(ItemsTest, UpdatingTheListSortsItsItemsStablyInTheOrderItWasGiven) {
  fill(4);
  // Keys for 101 to 104 are 2, 1, 2, 1. Once a comparer is set, updateView sorts to 102 and 104
  // (key 1), then 101 and 103 (key 2), keeping equal keys in their former order. It also lays the
  // items out again.
  const DWORD_PTR keys[] = {2, 1, 2, 1};
  for (int i = 0; i < 4; ++i) list.findViewByID(101 + i).setExtraData(keys[i]);
  list.updateView();
  EXPECT_EQ(itemIds(), (std::vector<unsigned> {101, 102, 103, 104})) << "no order given";
  ByExtraData order;
  ASSERT_TRUE(list.setCompare(&order));
  list.updateView();
  EXPECT_EQ(itemIds(), (std::vector<unsigned> {102, 104, 101, 103}));
  EXPECT_EQ(Region(list.findViewByID(102))[1], 10) << "laid out anew";
  // order lives on this test's stack, so it is unset here and the list keeps no pointer to it
  // after the test.
  list.setCompare(nullptr);
}

TEST_F(ItemsTest, MenuItemsStandInAColumnCentredAndReportClicksWithoutBeingSelected) {
  // Menu items sit in an itemWidth column starting at the host's left edge, x 120. The first item
  // is 60 px wide at 120. The second, 40 px wide, is centred at 120 + (60 - 40) / 2 = 130, one 24
  // px row below.
  const VPDUIView first = menu.addMenu(u"item", 1, -1);
  const VPDUIView second = menu.addMenu(u"item", 2, -1);
  ASSERT_TRUE(first.isValid());
  EXPECT_EQ(Region(first), (std::vector<int> {120, 10, 60, 24}));
  second.setAttribute(u"fixWidth", 40L);
  EXPECT_EQ(Region(second), (std::vector<int> {130, 34, 40, 24})) << "its own width, centred in the column";
  // A changed itemWidth shows at the next read, and a duplicate id is refused here just as in
  // lists.
  menu.setAttribute(u"itemWidth", 80L);
  EXPECT_EQ(Region(first)[2], 80);
  EXPECT_FALSE(menu.addMenu(u"item", 2, -1).isValid());

  // (150, 40) lands in the second item, whose row spans 34 to 58. The click is reported with the
  // host's id, no draw-state record marks the item selected, and the last record is its hover.
  Click(made, 150, 40);
  const std::vector<RecordedEvent> clicks = sink.of(kEventKindItemClick);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].viewId, 20120100u);
  EXPECT_EQ(clicks[0].itemId, 2u);
  for (const RecordedEvent& event : sink.of(kEventKindDrawState)) EXPECT_NE(event.itemState, kDrawStateSelected);
  EXPECT_EQ(sink.of(kEventKindDrawState).back().itemState, kDrawStateHover);
  EXPECT_TRUE(menu.delChildren());
  EXPECT_EQ(menu.countChildren(), 0);
}

TEST_F(ItemsTest, TheRootOfAnItemsLayoutShowsTheItemsDrawState) {
  ASSERT_TRUE(list.addItem(u"stateItem", 1, -1).isValid());
  ASSERT_TRUE(list.addItem(u"stateItem", 2, -1).isValid());
  // The check polls until the pixel at x 50 and the given y turns the colour, instead of reading
  // it once.
  auto shows = [&](int y, std::uint32_t colour) {
    return ks_testing::WaitUntil([&] { return vpuifrm_testing::PixelAt(made, 50, y) == colour; });
  };
  // Item 1 covers y 10 to 34 and item 2 covers 34 to 58. Hovering item 1 turns it green; selecting
  // item 2 turns that one blue, while item 1 keeps its hover colour.
  EXPECT_TRUE(shows(20, 0xFFFF0000)) << "normal";
  MoveTo(made, 50, 20);
  EXPECT_TRUE(shows(20, 0xFF00FF00)) << "hover";
  list.setCurSelItem(2, false);
  EXPECT_TRUE(shows(45, 0xFF0000FF)) << "selected";
  EXPECT_TRUE(shows(20, 0xFF00FF00));
}
