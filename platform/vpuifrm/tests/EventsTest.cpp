// What views report to sinks, in what order, and what the pointer does.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/EventLayouts.h"
#include "support/RecordingSink.h"
#include "support/SkinFixture.h"
#include "user/User.h"
#include "vpuifrm/VPDUIWindow.h"

using vp::dui::kDrawStateHover;
using vp::dui::kDrawStateNormal;
using vp::dui::kDrawStateSelected;
using vp::dui::kEventClick;
using vp::dui::kEventCreated;
using vp::dui::kEventDestroyed;
using vp::dui::kEventKindDrawState;
using vp::dui::kEventKindItemClick;
using vp::dui::kEventKindTab;
using vp::dui::kEventKindView;
using vp::dui::kEventResized;
using vp::dui::kEventTabSelected;
using vp::dui::VPDUIView;
using vpuifrm_testing::Click;
using vpuifrm_testing::MoveTo;
using vpuifrm_testing::RecordedEvent;
using vpuifrm_testing::RecordingSink;
using vpuifrm_testing::SkinFixture;

namespace {

class EventsTest : public testing::Test {
 protected:
  void SetUp() override {
    skin.writeLayout("events", vpuifrm_testing::kEventsLayout);
    skin.writeLayout("tab", vpuifrm_testing::kTabLayout);
    skin.writeImage("spin", 20, 20, {0xFFFF0000, 0xFF00FF00});
  }

  HWND create() {
    window.initWindow(skin.manager(), &sink, &sink);
    return window.createWindow(u"events", nullptr, _VP_RECT(), WS_POPUP | WS_VISIBLE);
  }

  std::vector<unsigned> viewIdsOf(int kind, int code) const {
    std::vector<unsigned> ids;
    for (const RecordedEvent& event : sink.of(kind, code)) ids.push_back(event.viewId);
    return ids;
  }

  SkinFixture skin;
  RecordingSink sink;
  VPDUIWindow window;
};

}  // namespace

// answerMessage returns nullopt and answerEvent returns -1, so neither takes anything and creation
// runs as usual while the order is recorded.
TEST_F(EventsTest, CreationReportsCreatedBeforeInitDialogAndDestructionReportsDestroyed) {
  std::vector<std::string> order;
  sink.answerMessage = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_INITDIALOG) order.push_back("WM_INITDIALOG");
    if (message == WM_SHOWWINDOW) order.push_back("WM_SHOWWINDOW");
    return std::nullopt;
  };
  sink.answerEvent = [&](const RecordedEvent& event) {
    if (event.kind == kEventKindView && event.code == kEventCreated) {
      order.push_back("created");
      // By the time the created event arrives, the root view's window handle already equals the
      // frame's, so views are made after the HWND exists.
      EXPECT_EQ(window.getHWND(), window.rootView().toViewEx().getHWND()) << "the window is known by then";
    }
    return -1;
  };
  const HWND made = create();
  ASSERT_NE(made, nullptr);
  // Proves the sequence: kEventCreated first, then WM_INITDIALOG, then WM_SHOWWINDOW.
  EXPECT_EQ(order, (std::vector<std::string> {"created", "WM_INITDIALOG", "WM_SHOWWINDOW"}));
  const std::vector<RecordedEvent> created = sink.of(kEventKindView, kEventCreated);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].view, window.rootView().getHandle());
  EXPECT_EQ(created[0].viewId, 1u);
  EXPECT_EQ(created[0].viewTag, u"root");
  // The first frame the sink was told about is this window object.
  EXPECT_EQ(sink.frames[0], &window) << "the sink is told the frame";

  // destroyWindow reports kEventDestroyed exactly once and leaves the object empty: not valid,
  // with a null HWND.
  EXPECT_TRUE(window.destroyWindow());
  EXPECT_FALSE(IsWindow(made));
  EXPECT_EQ(sink.of(kEventKindView, kEventDestroyed).size(), 1u);
  EXPECT_FALSE(window.isValid());
  EXPECT_EQ(window.getHWND(), nullptr);
}

// Points are client pixels. (15,45) hits the button (id 10), (105,45) the text (id 12) nested in
// the panel, and (150,80) the panel itself (id 11). A point inside nested views reports only the
// innermost one.
TEST_F(EventsTest, AClickIsAPressAndAReleaseOnOneView) {
  const HWND made = create();
  Click(made, 15, 45);   // the button
  Click(made, 105, 45);  // the text inside the panel: the innermost view
  Click(made, 150, 80);  // the panel itself
  EXPECT_EQ(viewIdsOf(kEventKindView, kEventClick), (std::vector<unsigned> {10, 12, 11}));

  // Here the press and the release land on different views, in both orders. No click is reported,
  // so a click needs both ends on the same view.
  sink.events.clear();
  SendMessageW(made, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 45));
  SendMessageW(made, WM_LBUTTONUP, 0, MAKELPARAM(150, 80));
  SendMessageW(made, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 80));
  SendMessageW(made, WM_LBUTTONUP, 0, MAKELPARAM(15, 45));
  EXPECT_TRUE(sink.of(kEventKindView, kEventClick).empty()) << "pressed on one view, released on another";
}

TEST_F(EventsTest, TheCaptionDragsTheWindowButNotItsButtons) {
  const HWND made = create();
  RECT rect {};
  GetWindowRect(made, &rect);
  // WM_NCHITTEST takes screen coordinates, so each offset is added to the window's top-left. Each
  // coordinate is cast to WORD because MAKELPARAM packs two 16-bit halves.
  auto hitAt = [&](int x, int y) {
    return SendMessageW(made, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(rect.left + x), static_cast<WORD>(rect.top + y)));
  };
  // A caption view answers HTCAPTION even over its plain child text, but a button inside it
  // answers HTCLIENT so it stays clickable. A point where no view is answers HTNOWHERE.
  EXPECT_EQ(hitAt(50, 10), HTCAPTION) << "the title inside the caption";
  EXPECT_EQ(hitAt(290, 10), HTCLIENT) << "the close button inside the caption";
  EXPECT_EQ(hitAt(15, 45), HTCLIENT);
  EXPECT_EQ(hitAt(350, 10), HTNOWHERE);
}

// The sink given to initWindow is asked first, then the filters in the order they were added.
// Adding the same pair again is ignored, which is why first sees creation once.
TEST_F(EventsTest, SinksAndMapsAreAskedInOrderUntilOneTakesIt) {
  RecordingSink first;
  RecordingSink second;
  window.addMessageFilter(&first, &first);
  window.addMessageFilter(&first, &first);  // a pair added again is not added twice
  window.addMessageFilter(&second, &second);
  const HWND made = create();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(first.of(kEventKindView, kEventCreated).size(), 1u);
  EXPECT_EQ(second.of(kEventKindView, kEventCreated).size(), 1u);

  // An answer of 0 ends the event's journey, while -1 passes it on. Here first takes only clicks,
  // so second still sees other events.
  first.answerEvent = [](const RecordedEvent& event) { return event.code == kEventClick ? 0 : -1; };
  Click(made, 15, 45);
  EXPECT_EQ(sink.of(kEventKindView, kEventClick).size(), 1u) << "initWindow's sink first";
  EXPECT_EQ(first.of(kEventKindView, kEventClick).size(), 1u);
  EXPECT_TRUE(second.of(kEventKindView, kEventClick).empty()) << "after one answered 0";

  // WM_USER + 5 is a message that no view handles, used only to follow how maps are asked in turn.
  constexpr UINT kProbe = WM_USER + 5;
  first.answerMessage = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == kProbe) return 17;
    return std::nullopt;
  };
  // The value returned by the first map that answers is what SendMessage returns.
  EXPECT_EQ(SendMessageW(made, kProbe, 0, 0), 17);
  EXPECT_TRUE(sink.saw(kProbe));
  EXPECT_FALSE(second.saw(kProbe)) << "the first map that handles a message stops it";
  // Exactly one delivery confirms that the duplicate registration added no second entry.
  EXPECT_EQ(std::count(first.messages.begin(), first.messages.end(), kProbe), 1);
}

TEST_F(EventsTest, TheCloseCommandRunsWhenNoSinkTookTheClick) {
  HWND made = create();
  // The view with id 20120002 is the close button (see ViewsAreWalkedByIndexIdTagAndSibling). Its
  // command runs only when every sink answers -1.
  sink.answerEvent = [](const RecordedEvent& event) { return event.viewId == 20120002 ? 0 : -1; };
  Click(made, 290, 10);
  EXPECT_TRUE(IsWindow(made)) << "a sink took the click";
  sink.answerEvent = nullptr;
  Click(made, 290, 10);
  EXPECT_FALSE(IsWindow(made));
  EXPECT_EQ(sink.of(kEventKindView, kEventDestroyed).size(), 1u);
}

TEST_F(EventsTest, MinimiseAndMaximiseButtonsDoTheirCommands) {
  const HWND made = create();
  // (275,10) is the maximize button. Once the window is maximized the button moves, so the second
  // click is aimed 5 pixels inside the region read back from the view.
  Click(made, 275, 10);
  EXPECT_TRUE(IsZoomed(made));
  int x = 0;
  int y = 0;
  window.findViewByTag(u"maximize").getViewRegion(&x, &y, nullptr, nullptr);
  Click(made, x + 5, y + 5);
  EXPECT_FALSE(IsZoomed(made)) << "a second click restores";
  // (255,10) is the minimize button: it makes the window iconic without destroying it.
  Click(made, 255, 10);
  EXPECT_TRUE(IsIconic(made));
  EXPECT_TRUE(IsWindow(made));
}

TEST_F(EventsTest, ALayoutPassReportsTheViewsWhoseRegionChanged) {
  const HWND made = create();
  // The layout pass done during creation reports no kEventResized.
  EXPECT_TRUE(sink.of(kEventKindView, kEventResized).empty()) << "the first pass reports nothing";
  SetWindowPos(made, nullptr, 0, 0, 400, 200, SWP_NOMOVE | SWP_NOZORDER);
  // Sorted because only the set of resized views is checked, not the order they are reported in.
  std::vector<unsigned> resized = viewIdsOf(kEventKindView, kEventResized);
  std::sort(resized.begin(), resized.end());
  EXPECT_EQ(resized, (std::vector<unsigned> {1, 2, 3, 4, 5, 20120002, 20120919})) << "the root, the head and what it flows";

  sink.events.clear();
  // setAttribute only changes the style. The new region is computed and reported when updateView
  // runs, and only view 10, whose region changed, is reported.
  window.findViewByTag(u"ok").setAttribute(u"fixPos", u"10,40,70,20");
  EXPECT_TRUE(sink.of(kEventKindView, kEventResized).empty()) << "reported at the next update";
  window.findViewByTag(u"ok").updateView();
  EXPECT_EQ(viewIdsOf(kEventKindView, kEventResized), (std::vector<unsigned> {10}));
}

TEST_F(EventsTest, TabsReportDrawStatesSelectionAndItemClicks) {
  const HWND made = create();
  vp::dui::TabHost tabs = window.findViewByTag(u"tabs").toTabHost();
  ASSERT_TRUE(tabs.isValid());
  // appendTab inflates the named layout as a tab item whose view id is the given number.
  const VPDUIView five = tabs.appendTab(u"tab", 5);
  const VPDUIView seven = tabs.appendTab(u"tab", 7);
  ASSERT_TRUE(five.isValid());
  ASSERT_TRUE(seven.isValid());
  EXPECT_EQ(seven.getViewType(), vp::dui::kViewTypeTabItem);
  EXPECT_EQ(seven.getViewID(), 7u);
  // A duplicate id, or a layout that cannot be found, yields an invalid view and adds nothing, so
  // two tabs remain.
  EXPECT_FALSE(tabs.appendTab(u"tab", 7).isValid()) << "a number is one tab's";
  EXPECT_FALSE(tabs.appendTab(u"missing", 8).isValid());
  EXPECT_EQ(tabs.countChildren(), 2);

  sink.events.clear();
  // There was no earlier selection, so only the new item's Selected state is reported. The
  // draw-state event names the item view but carries the host's id (20120919), followed by the tab
  // event with index 1, the second tab appended.
  ASSERT_TRUE(tabs.setCurSelTab(7));
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0].kind, kEventKindDrawState);
  EXPECT_EQ(sink.events[0].view, seven.getHandle()) << "about the item";
  EXPECT_EQ(sink.events[0].viewId, 20120919u) << "from the tab host";
  EXPECT_EQ(sink.events[0].itemId, 7u);
  EXPECT_EQ(sink.events[0].itemState, kDrawStateSelected);
  EXPECT_EQ(sink.events[1].kind, kEventKindTab);
  EXPECT_EQ(sink.events[1].code, kEventTabSelected);
  EXPECT_EQ(sink.events[1].itemId, 7u);
  EXPECT_EQ(sink.events[1].itemIndex, 1);

  sink.events.clear();
  // Selecting the current tab again changes no draw state, but it is still reported as a
  // selection.
  ASSERT_TRUE(tabs.setCurSelTab(7));
  ASSERT_EQ(sink.events.size(), 1u) << "selected again: no state changes, the selection is reported";
  EXPECT_EQ(sink.events[0].kind, kEventKindTab);

  // The pointer: tab 5 (0..50) shows hover, the selected tab 7 (50..100) keeps its state.
  sink.events.clear();
  // Tab 5 spans x 0..50 and tab 7 spans 50..100. Entering tab 5 gives Hover. Moving to tab 7 turns
  // 5 back to Normal, while 7 stays Selected and reports nothing. Leaving the strip at (10,60)
  // reports nothing, since 5 is already Normal.
  MoveTo(made, 10, 110);
  MoveTo(made, 60, 110);
  MoveTo(made, 10, 60);
  std::vector<std::pair<unsigned, int>> states;
  for (const RecordedEvent& event : sink.of(kEventKindDrawState)) states.emplace_back(event.itemId, event.itemState);
  EXPECT_EQ(states, (std::vector<std::pair<unsigned, int>> {{5, kDrawStateHover}, {5, kDrawStateNormal}}));

  // A click on tab 5's close button: the item click, then the selection.
  sink.events.clear();
  // (38,108) lands on tab 5's close button. The item click carries the host's id, item id 5, index
  // 0 and the tag of the innermost tagged view under the point, and it is not also reported as a
  // plain click.
  Click(made, 38, 108);
  ASSERT_EQ(sink.of(kEventKindItemClick).size(), 1u);
  const RecordedEvent itemClick = sink.of(kEventKindItemClick)[0];
  EXPECT_EQ(itemClick.view, five.getHandle());
  EXPECT_EQ(itemClick.viewId, 20120919u);
  EXPECT_EQ(itemClick.itemId, 5u);
  EXPECT_EQ(itemClick.itemIndex, 0);
  EXPECT_EQ(itemClick.clickTag, u"tabItemClose");
  EXPECT_TRUE(sink.of(kEventKindView, kEventClick).empty()) << "items report item clicks only";
  ASSERT_EQ(sink.of(kEventKindTab).size(), 1u);
  EXPECT_EQ(sink.of(kEventKindTab)[0].itemId, 5u);
  std::vector<std::pair<unsigned, int>> after;
  for (const RecordedEvent& event : sink.of(kEventKindDrawState)) after.emplace_back(event.itemId, event.itemState);
  // The hover from the pointer's arrival comes first. Then the old selection drops to Normal
  // before the new one becomes Selected.
  EXPECT_EQ(after, (std::vector<std::pair<unsigned, int>> {{5, kDrawStateHover}, {7, kDrawStateNormal}, {5, kDrawStateSelected}}))
      << "the pointer came first; the old selection goes before the new one comes";

  sink.events.clear();
  // (60,110) falls on tab 7's text rather than its close button, so clickTag names that view.
  Click(made, 60, 110);
  EXPECT_EQ(sink.of(kEventKindItemClick)[0].clickTag, u"tabItemText") << "the innermost tagged view";
}

TEST_F(EventsTest, ASinkMayRemoveTheClickedTab) {
  const HWND made = create();
  vp::dui::TabHost tabs = window.findViewByTag(u"tabs").toTabHost();
  tabs.appendTab(u"tab", 1);
  tabs.appendTab(u"tab", 2);
  // The sink deletes the item inside its own item-click callback. The host must then skip the
  // selection that would otherwise follow, which is why no tab event is seen.
  sink.answerEvent = [&](const RecordedEvent& event) {
    if (event.kind == kEventKindItemClick && event.clickTag == u"tabItemClose") tabs.deleteTab(event.itemId);
    return -1;
  };
  // (88,108) is tab 2's close button: tab 2 sits at 50..100, and 88 is as far inside it as 38 is
  // inside tab 5.
  Click(made, 88, 108);
  EXPECT_EQ(tabs.countChildren(), 1);
  EXPECT_TRUE(sink.of(kEventKindTab).empty()) << "a removed tab is not selected";
  EXPECT_TRUE(tabs.setCurSelTab(1));
  // Tab 2 is already gone, so deleting it again fails. Only tab 1 can still be deleted.
  EXPECT_FALSE(tabs.deleteTab(2));
  EXPECT_TRUE(tabs.deleteTab(1));
  EXPECT_EQ(tabs.countChildren(), 0);
}

TEST_F(EventsTest, ASinkMayDeleteTheWindowObjectWhileItIsCalled) {
  auto owned = std::make_unique<VPDUIWindow>();
  RecordingSink later;
  owned->initWindow(skin.manager(), &sink, &sink);
  // later is registered after the initWindow sink, so it would be asked only after that sink
  // returns.
  owned->addMessageFilter(nullptr, &later);
  const HWND made = owned->createWindow(u"events", nullptr, _VP_RECT(), WS_POPUP | WS_VISIBLE);
  ASSERT_NE(made, nullptr);
  // The object is destroyed while its own event dispatch is still on the stack. Dispatch must stop
  // there: later gets neither the click nor a destroyed event, and the close command never runs.
  sink.answerEvent = [&](const RecordedEvent& event) {
    if (event.code == kEventClick) owned.reset();
    return -1;
  };
  Click(made, 290, 10);
  EXPECT_EQ(owned, nullptr);
  EXPECT_FALSE(IsWindow(made)) << "the window goes with its object";
  EXPECT_TRUE(later.of(kEventKindView, kEventClick).empty()) << "no sink is called after the object went";
  EXPECT_TRUE(later.of(kEventKindView, kEventDestroyed).empty());
}
