// The drop-down lists through their factories: order by sort text, group headers and type-ahead,
// placing, the delete button, and what the host's sink hears; the screen is set by the window
// system's test hook.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PANEKITComBoxDropDown.h"
#include "PanekitComboDropDown.h"
#include "support/PanekitTesting.h"
#include "support/SkinFixture.h"
#include "testing/WaitUntil.h"
#include "user/User.h"
#include "vpuifrm/VPDUIWindow.h"

using panekit_testing::ClickView;
using panekit_testing::RegionOf;
using panekit_testing::SkinManager;

namespace {

// Installed as the primary screen in SetUp. The placing cases depend on its 800-pixel bottom.
const RECT kScreen {0, 0, 1280, 800};
// The row height of one item in this skin, as the anchor check asserts. A list of n items is 2 + n
// * 24 pixels high.
constexpr int kItemHeight = 24;

// What the host hears, one line per call: "show 1", "notify apple 0", "notify - 1".
class RecordingSink final : public IVPCombBoxDropDownSink {
 public:
  void onDropDownShow(bool shown) override { calls.push_back(std::string("show ") + (shown ? "1" : "0")); }
  // A null text is recorded as "-", so closing notices read like "notify - 1". The text is
  // narrowed one unit at a time, which holds for the ASCII texts used here. The hook runs after
  // recording and receives the reason, which lets a test release the list from inside the sink
  // call.
  void onDropDownNotify(const WCHAR* text, int reason) override {
    const std::u16string wide = text != nullptr ? text : u"-";
    calls.push_back("notify " + std::string(wide.begin(), wide.end()) + " " + std::to_string(reason));
    if (hook) hook(reason);
  }

  std::vector<std::string> calls;
  std::function<void(int)> hook;
};

struct ClickTaker {
  // Counts each click and returns true once counted, i.e. it claims the click. The account-list
  // test shows that a claimed click gets no default handling.
  bool take(vp::dui::VPDUIView, VPEventContainerArgs*, IVPCombBoxDropDown*) { return ++taken > 0; }
  int taken = 0;
};

// Relies on every factory returning a PANEKITComBoxDropDown.
HWND WindowOf(IVPCombBoxDropDown* list) { return static_cast<PANEKITComBoxDropDown*>(list)->getHWND(); }

// Item handles are view handles, so an item's view is rebuilt straight from its handle.
vp::dui::VPDUIView ViewOf(unsigned item) { return vpdui_view_handle(item); }

std::u16string TextOf(unsigned item) {
  const WCHAR* text = ViewOf(item).findViewByTag(u"wtlListItemText").getText();
  return text != nullptr ? text : u"";
}

// The texts of the visible items, top to bottom.
std::vector<std::u16string> VisibleTexts(IVPCombBoxDropDown* list) {
  std::vector<std::u16string> texts;
  // Walks by index over every item and skips hidden views, so emptied group headers drop out.
  for (int index = 0; index < list->count(); ++index) {
    const unsigned item = list->getItemByIndex(index);
    if (ViewOf(item).isVisible()) texts.push_back(TextOf(item));
  }
  return texts;
}

class PanekitDropDownTest : public testing::Test {
 protected:
  void SetUp() override { winport::SetPrimaryScreenForTesting(&kScreen, &kScreen); }
  // Removes the test screen so later tests see the real one.
  void TearDown() override { winport::SetPrimaryScreenForTesting(nullptr, nullptr); }

  // A list of the kind, with the sink and the text index as given.
  static CComPtr<IVPCombBoxDropDown> Make(decltype(&panekit_combox_dropdown_create) factory,
                                          IVPCombBoxDropDownSink* sink, bool textIndex, HWND owner = nullptr) {
    // A null list is passed through untouched. The anchor is 0, so placing uses no anchor view.
    CComPtr<IVPCombBoxDropDown> list = factory(owner, SkinManager());
    if (list != nullptr) list->setSink(sink, 0, textIndex);
    return list;
  }

  // Placed, shown and laid out; with `items`, only that many items high, so that it scrolls.
  static void Open(IVPCombBoxDropDown* list, int items = 0) {
    list->dropAt(100, 100, 200);
    // Shrinks the window to a given number of rows. For example, items 2 gives 2 + 2 * 24 = 50
    // pixels, so the list has to scroll. FALSE skips the repaint.
    if (items > 0) MoveWindow(WindowOf(list), 100, 100, 200, 2 + items * kItemHeight, FALSE);
    list->show(true);
    // Lays the list out so that getTopItem and item regions reflect the shown state.
    list->update(true);
  }

  RecordingSink sink;
};

}  // namespace

TEST_F(PanekitDropDownTest, EachFactoryMakesAHiddenTopmostToolWindowWithItsList) {
  for (auto factory : {&panekit_combox_dropdown_create, &panekit_combox_tagdropdown_create,
                       &panekit_combox_veyonumdropdown_create}) {
    CComPtr<IVPCombBoxDropDown> list = factory(nullptr, SkinManager());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isWindow());
    EXPECT_FALSE(list->isVisible());
    const HWND window = WindowOf(list);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_NE(list->addItem(u"one", -1, nullptr), 0u) << "the list view was found";
    // After destroy(0), addItem returns 0 because the list view went away with the window.
    list->destroy(0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(list->addItem(u"two", -1, nullptr), 0u) << "the list went with the window";
  }
  // With manager 0 the factory still returns an object, but it has no window and no list view;
  // indexOf gives -1.
  CComPtr<IVPCombBoxDropDown> noSkin = panekit_combox_dropdown_create(nullptr, 0);
  ASSERT_NE(noSkin, nullptr);
  EXPECT_FALSE(noSkin->isWindow());
  EXPECT_EQ(noSkin->addItem(u"one", -1, nullptr), 0u) << "no list view";
  EXPECT_EQ(noSkin->count(), 0);
  EXPECT_EQ(noSkin->indexOf(1), -1);
}

TEST_F(PanekitDropDownTest, TheTextIndexKeepsItemsInSortTextOrder) {
  CComPtr<IVPCombBoxDropDown> list = Make(&panekit_combox_dropdown_create, &sink, true);
  // With the index on, both an empty and a null sort text are refused, and nothing is added.
  EXPECT_EQ(list->addItem(u"nameless", -1, u""), 0u);
  EXPECT_EQ(list->addItem(u"nameless", -1, nullptr), 0u);
  EXPECT_EQ(list->count(), 0);
  const unsigned bob = list->addItem(u"Bob", -1, u"bob");
  // Position 0 is given for Al and Carl, but the sort text decides where they go. Equal sort texts
  // keep the order they were added in, so Bob comes before Bob II.
  const unsigned al = list->addItem(u"Al", 0, u"al");
  const unsigned carl = list->addItem(u"Carl", 0, u"carl");
  const unsigned bob2 = list->addItem(u"Bob II", -1, u"bob");
  list->update(true);
  EXPECT_EQ(VisibleTexts(list), (std::vector<std::u16string> {u"Al", u"Bob", u"Bob II", u"Carl"}));
  EXPECT_EQ(list->indexOf(al), 0);
  EXPECT_EQ(list->indexOf(carl), 3);
  unsigned found[4] = {};
  // A null array only counts. Capacity 1 writes and reports just the first match.
  EXPECT_EQ(list->findItemsBySortText(u"bob", nullptr, 0), 2);
  EXPECT_EQ(list->findItemsBySortText(u"bob", found, 1), 1);
  EXPECT_EQ(found[0], bob);
  EXPECT_EQ(list->findItemsBySortText(u"bob", found, 4), 2);
  EXPECT_EQ(found[1], bob2);
  EXPECT_EQ(std::u16string(list->getItemSortText(carl)), u"carl");
  EXPECT_TRUE(list->deleteItem(bob));
  EXPECT_EQ(list->findItemsBySortText(u"bob", nullptr, 0), 1);
  // A deleted item's sort text is gone as well.
  EXPECT_EQ(list->getItemSortText(bob), nullptr);
}

TEST_F(PanekitDropDownTest, FindingByTextAndClearingStartsTheIdsAgain) {
  CComPtr<IVPCombBoxDropDown> list = Make(&panekit_combox_dropdown_create, &sink, false);
  const unsigned first = list->addItem(u"12345", -1, nullptr);
  // The first item's view id is 1971. After clear the next item gets 1971 again.
  EXPECT_EQ(ViewOf(first).getViewID(), 1971u);
  const unsigned exact = list->addItem(u"12", -1, nullptr);
  // Prefix search returns "12345" because it was added first; the exact search picks "12".
  EXPECT_EQ(list->findItemByText(u"12", false), first);
  EXPECT_EQ(list->findItemByText(u"12", true), exact);
  EXPECT_EQ(list->findItemByText(u"123", true), 0u);
  EXPECT_EQ(list->findItemByText(u"", false), 0u);
  EXPECT_EQ(list->getItemSortText(first), nullptr) << "added while the index was off";
  list->clear();
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(list->findItemByText(u"12", false), 0u);
  EXPECT_EQ(ViewOf(list->addItem(u"again", -1, nullptr)).getViewID(), 1971u);
}

TEST_F(PanekitDropDownTest, SwitchingTheIndexOnForgetsTheRemovedItems) {
  CComPtr<IVPCombBoxDropDown> list = Make(&panekit_combox_dropdown_create, &sink, true);
  const unsigned old = list->addItem(u"old", -1, u"old");
  ASSERT_NE(old, 0u);
  // Switching the index on again empties the list, so handles of the removed items match nothing
  // afterwards.
  list->setSink(&sink, 0, true);
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(list->findItemByText(u"old", true), 0u) << "no handle of a deleted view";
  EXPECT_EQ(list->findItemsBySortText(u"old", nullptr, 0), 0);
  EXPECT_EQ(list->getItemSortText(old), nullptr);
  const unsigned fresh = list->addItem(u"new", -1, u"new");
  list->addItem(u"a new one", -1, u"a");
  // "a" sorts before "new", so the fresh item lands at index 1 among the live items only.
  EXPECT_EQ(list->indexOf(fresh), 1) << "placed among live items only";
}

TEST_F(PanekitDropDownTest, TheGroupedListPutsAHeaderAboveEachGroupAndHidesItWhenTheGroupEmpties) {
  CComPtr<IVPCombBoxDropDown> list = Make(&panekit_combox_tagdropdown_create, &sink, true);
  const unsigned apple = list->addItem(u"apple", -1, u"apple");
  const unsigned banana = list->addItem(u"banana", -1, u"banana");
  const unsigned avocado = list->addItem(u"avocado", -1, u"avocado");
  Open(list, 2);
  // Each first letter gets a header row placed before its group. The header's extra data is 1.
  EXPECT_EQ(VisibleTexts(list), (std::vector<std::u16string> {u"a", u"apple", u"avocado", u"b", u"banana"}));
  const unsigned header = list->getItemByIndex(0);
  EXPECT_EQ(ViewOf(header).getExtraData(), 1u);

  list->selectItem(banana);
  EXPECT_EQ(sink.calls.back(), "notify banana 0");
  EXPECT_EQ(list->getSelectedItem(), banana);
  // Selecting banana scrolls its header to the top. The order a, apple, avocado, b puts that
  // header at index 3.
  EXPECT_EQ(list->getTopItem(), list->getItemByIndex(3)) << "the header b at the top";

  EXPECT_TRUE(list->deleteItem(apple));
  EXPECT_TRUE(ViewOf(header).isVisible()) << "avocado is left";
  EXPECT_TRUE(list->deleteItem(avocado));
  EXPECT_FALSE(ViewOf(header).isVisible());
  list->addItem(u"apricot", -1, u"apricot");
  // The same header handle becomes visible again, so no second "a" header is made.
  EXPECT_TRUE(ViewOf(header).isVisible()) << "shown again, not made again";
  list->update(true);
  EXPECT_EQ(VisibleTexts(list), (std::vector<std::u16string> {u"a", u"apricot", u"b", u"banana"}));
}

TEST_F(PanekitDropDownTest, TypingALetterOrDigitOnceScrollsItsHeaderToTheTop) {
  CComPtr<IVPCombBoxDropDown> list = Make(&panekit_combox_tagdropdown_create, &sink, true);
  for (const char16_t* name : {u"apple", u"avocado", u"banana", u"berry", u"cherry", u"Dates", u"7up"}) {
    list->addItem(name, -1, name);
  }
  Open(list, 2);
  const HWND window = WindowOf(list);
  // A header's sort text is its letter, so the first match of that key is the header itself.
  auto headerOf = [&](const char16_t* key) {
    unsigned found[4] = {};
    const int count = list->findItemsBySortText(key, found, 4);
    return count > 0 ? found[0] : 0u;
  };
  struct Case {
    WPARAM character;
    LPARAM repeat;
    const char16_t* top;  // the header then at the top
  };
  const Case cases[] = {
      {'c', 1, u"c"},
      {'A', 1, u"a"},   // no header A: the small letter's
      {'d', 1, u"D"},   // and the other way round
      {'7', 1, u"7"},
      {'b', 2, u"7"},   // a repeated key does nothing
      {'-', 1, u"7"},   // neither letter nor digit
      {'z', 1, u"7"},   // no such header
      {0x00E4, 1, u"7"},  // not ASCII
  };
  for (const Case& c : cases) {
    // The low word of lParam is the repeat count; a count of 2 is ignored. Every WM_CHAR returns
    // 0. When there is no header in the typed case, the other case's header is used, e.g. 'd'
    // finds "D" from "Dates".
    EXPECT_EQ(SendMessageW(window, WM_CHAR, c.character, c.repeat), 0);
    EXPECT_EQ(list->getTopItem(), headerOf(c.top)) << static_cast<char>(c.character);
  }
}

TEST_F(PanekitDropDownTest, DropAtPlacesTheListBelowThePointOrAboveItsAnchor) {
  // The owner's client area starts at (100, 50) on the screen.
  VPDUIWindow owner;
  owner.initWindow(SkinManager(), nullptr, nullptr);
  // The frameless pop-up at (100, 50) puts its client origin at screen (100, 50). Points given to
  // dropAt are shifted by that amount.
  ASSERT_NE(owner.createWindow(u"wtl_window", nullptr, _VP_RECT {100, 50, 700, 450}, WS_POPUP), nullptr);
  CComPtr<IVPCombBoxDropDown> anchors = Make(&panekit_combox_dropdown_create, nullptr, false);
  // The anchor lives in a separate list, just to give a laid-out view 24 pixels high.
  const unsigned anchor = anchors->addItem(u"the combo box", -1, nullptr);
  anchors->update(true);
  ASSERT_EQ(RegionOf(ViewOf(anchor))[3], kItemHeight);

  struct Case {
    int items;
    int y;
    std::vector<LONG> rect;  // left, top, right, bottom
  };
  // Case 1: x 10 + 100 = 110, y 10 + 50 = 60, and 4 * 24 + 2 = 98 high, so the bottom is 158. Case
  // 2: y 750 + 98 would pass 800, so the bottom sits at the anchor's top, 750 - 24 = 726, and the
  // top is 628. Case 3: 722 is capped at 400. Case 4: 200 + 50 = 250, down to 650.
  const Case cases[] = {
      {4, 10, {110, 60, 310, 60 + 4 * kItemHeight + 2}},
      {4, 700, {110, 750 - kItemHeight - 98, 310, 750 - kItemHeight}},  // above, past the anchor
      {30, 10, {110, 60, 310, 460}},                                     // 722 px limited to 400
      {30, 200, {110, 250, 310, 650}},  // above would start off the screen: below after all
  };
  for (const Case& c : cases) {
    CComPtr<IVPCombBoxDropDown> list = Make(&panekit_combox_dropdown_create, &sink, false, owner.getHWND());
    list->setSink(&sink, anchor, false);
    for (int item = 0; item < c.items; ++item) list->addItem(u"item", -1, nullptr);
    list->dropAt(10, c.y, 200);
    RECT rect {};
    GetWindowRect(WindowOf(list), &rect);
    EXPECT_EQ((std::vector<LONG> {rect.left, rect.top, rect.right, rect.bottom}), c.rect) << c.items << " " << c.y;
    EXPECT_FALSE(list->isVisible());
  }
}

TEST_F(PanekitDropDownTest, TheSinkHearsChoicesKeysAndLostFocus) {
  struct Case {
    const char* what;
    std::function<void(IVPCombBoxDropDown*, HWND, unsigned item)> act;
    std::vector<std::string> heard;
  };
  // Every list starts from Open, hence "show 1". A click sends the pear's text with reason 0, then
  // closes with reason 1. Enter and Escape close with reason 1 without a selection, and other keys
  // do nothing.
  const Case cases[] = {
      {"click", [](IVPCombBoxDropDown*, HWND, unsigned item) { ClickView(ViewOf(item)); },
       {"show 1", "notify pear 0", "notify - 1", "show 0"}},
      {"enter", [](IVPCombBoxDropDown*, HWND window, unsigned) { SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0); },
       {"show 1", "notify - 1", "show 0"}},
      {"escape", [](IVPCombBoxDropDown*, HWND window, unsigned) { SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0); },
       {"show 1", "notify - 1", "show 0"}},
      {"other key", [](IVPCombBoxDropDown*, HWND window, unsigned) { SendMessageW(window, WM_KEYDOWN, 'X', 0); },
       {"show 1"}},
      {"deactivated", [](IVPCombBoxDropDown*, HWND window, unsigned) {
         SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
         // The second deactivation finds the list hidden already, so only one reason-2 notice is
         // heard.
         SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);  // hidden already: nothing more
       },
       {"show 1", "notify - 2", "show 0"}},
      {"focus lost", [](IVPCombBoxDropDown*, HWND window, unsigned) { SendMessageW(window, WM_KILLFOCUS, 0, 0); },
       {"show 1", "notify - 2", "show 0"}},
      {"application left", [](IVPCombBoxDropDown*, HWND window, unsigned) {
         // Only WM_ACTIVATEAPP with FALSE closes the list; TRUE is ignored.
         SendMessageW(window, WM_ACTIVATEAPP, TRUE, 0);
         SendMessageW(window, WM_ACTIVATEAPP, FALSE, 0);
       },
       {"show 1", "notify - 2", "show 0"}},
      {"deleted while selected", [](IVPCombBoxDropDown* list, HWND, unsigned item) {
         // Deleting the selected item sends a null text with reason 0, and the list is not hidden.
         list->selectItem(item);
         list->deleteItem(item);
       },
       {"show 1", "notify pear 0", "notify - 0"}},
  };
  for (const Case& c : cases) {
    RecordingSink heard;
    CComPtr<IVPCombBoxDropDown> list = Make(&panekit_combox_dropdown_create, &heard, false);
    list->addItem(u"apple", -1, nullptr);
    const unsigned pear = list->addItem(u"pear", -1, nullptr);
    Open(list);
    c.act(list, WindowOf(list), pear);
    EXPECT_EQ(heard.calls, c.heard) << c.what;
  }
}

TEST_F(PanekitDropDownTest, TheAccountListShowsItsDeleteButtonOnTheLitItemAndDeletesFromIt) {
  CComPtr<IVPCombBoxDropDown> list = Make(&panekit_combox_veyonumdropdown_create, &sink, false);
  const unsigned first = list->addItem(u"10001", -1, nullptr);
  const unsigned second = list->addItem(u"10002", -1, nullptr);
  Open(list);
  const HWND window = WindowOf(list);
  const vp::dui::VPDUIView button = ViewOf(second).findViewByTag(u"wtlDelItem");
  EXPECT_FALSE(button.isVisible());
  const std::vector<int> item = RegionOf(ViewOf(second));
  // Moves the mouse 10 pixels into the second item, at its vertical middle. The button appears on
  // a later hover pass, so the test waits for it.
  vpuifrm_testing::MoveTo(window, item[0] + 10, item[1] + item[3] / 2);
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return button.isVisible(); })) << "hovered";
  EXPECT_FALSE(ViewOf(first).findViewByTag(u"wtlDelItem").isVisible());

  sink.calls.clear();
  // The delete button removes its item and hides the list; the sink hears only "show 0".
  ClickView(button);
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ(list->getItemByIndex(0), first);
  EXPECT_EQ(list->findItemByText(u"10002", true), 0u);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(sink.calls, (std::vector<std::string> {"show 0"})) << "hidden without notice";

  // A callback that takes the click first.
  ClickTaker taker;
  // Once the callback claims the click, the item stays and the sink hears nothing.
  static_cast<PANEKITComBoxDropDown*>(list.p)->setClickCallback(PanekitDropDownClick(&taker, &ClickTaker::take));
  Open(list);
  sink.calls.clear();
  ClickView(ViewOf(first));
  EXPECT_EQ(taker.taken, 1);
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ(sink.calls, std::vector<std::string>());
}

// The host lets the list go from inside its sink: the list lives until the call has returned.
TEST_F(PanekitDropDownTest, AListReleasedFromItsOwnSinkCallIsFreedAfterwards) {
  struct Case {
    const char* what;
    std::function<void(IVPCombBoxDropDown*, HWND, unsigned item)> act;
  };
  const Case cases[] = {
      {"click", [](IVPCombBoxDropDown*, HWND, unsigned item) { ClickView(ViewOf(item)); }},
      {"enter", [](IVPCombBoxDropDown*, HWND window, unsigned) { SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0); }},
      {"deactivated", [](IVPCombBoxDropDown*, HWND window, unsigned) {
         SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
       }},
      {"select", [](IVPCombBoxDropDown* list, HWND, unsigned item) { list->selectItem(item); }},
  };
  for (const Case& c : cases) {
    for (auto factory : {&panekit_combox_dropdown_create, &panekit_combox_tagdropdown_create,
                         &panekit_combox_veyonumdropdown_create}) {
      RecordingSink heard;
      CComPtr<IVPCombBoxDropDown> list = Make(factory, &heard, false);
      const unsigned item = list->addItem(u"pear", -1, nullptr);
      Open(list);
      const HWND window = WindowOf(list);
      // Detach hands the test the reference Make held. The hook drops it on the first notice, and
      // the exchange keeps a later notice from releasing twice.
      IVPCombBoxDropDown* raw = list.Detach();
      heard.hook = [&](int) {
        if (raw != nullptr) std::exchange(raw, nullptr)->Release();
      };
      c.act(raw, window, item);
      // raw being null proves that a notice arrived. The closed window shows that the last Release
      // destroyed the list once the call had returned.
      EXPECT_EQ(raw, nullptr) << c.what;
      EXPECT_FALSE(IsWindow(window)) << c.what;
    }
  }
}
