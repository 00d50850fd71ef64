/*
 * Checks how input and widget events travel through a scene: to the scene first, then to the hit
 * item, then up or down the tree, under mouse grabs, hover, focus and resize. Each test builds a
 * fresh DispatchRig that makes named items, sends presses, moves and releases, and writes one log
 * entry per delivery as "name:Event". Setup runs first, then the log is cleared, then events are
 * sent. The entries for the chosen names must then match an exact order. Cases cover climbing and
 * descending handler modes, implicit and explicit grabs, clicks, drags with a drop, hover enter
 * and leave, focus and Tab, handlers that delete items, wheel routing, and the cursor shape set
 * while hovering.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/KsGuardedPtr.h"
#include "scene/KsCursorManager.h"
#include "scene/KsEventDispatcher.h"
#include "scene/KsEvents.h"
#include "scene/KsItemEventHandler.h"
#include "support/DispatchRig.h"
#include "user/Input.h"

using scene_testing::DispatchRig;
using scene_testing::EventLog;

namespace {

// Handler mode bits. SetModes reads its argument as a mask of these two, so 0 clears both and
// kClimbing alone leaves descending off.
constexpr int kClimbing = KsItemEventHandler::HandlesClimbing;
constexpr int kDescending = KsItemEventHandler::HandlesDescending;

// A tree root > middle > leaf, the leaf on top at (50, 50).
struct Tree {
  // Root and middle both cover 0..100. The leaf covers only 40..60, so a press at (50, 50) is
  // inside all three and reaches the leaf first as the deepest item.
  explicit Tree(DispatchRig& rig)
      : root(rig.item("root", KsRectF(0, 0, 100, 100))),
        middle(rig.item("middle", KsRectF(0, 0, 100, 100), root)),
        leaf(rig.item("leaf", KsRectF(40, 40, 20, 20), middle)) {}
  // Plain pointers returned by rig.item. The tests never delete them themselves.
  KsGraphicsItem* root;
  KsGraphicsItem* middle;
  KsGraphicsItem* leaf;
};

// Each mode is written explicitly on or off. A bit missing from modes therefore clears that mode
// rather than keeping its earlier value.
void SetModes(KsGraphicsItem* item, int modes) {
  auto* handler = item->eventHandler();
  handler->setMode(KsItemEventHandler::HandlesClimbing, (modes & kClimbing) != 0);
  handler->setMode(KsItemEventHandler::HandlesDescending, (modes & kDescending) != 0);
}

}  // namespace

// Trace for "only the root climbs": the middle has only the descending bit, so it is passed over
// even though it would accept. The root climbs and gets MouseDown but accepts nothing, so no
// EventAccepted follows. In "a disabled leaf ignores", the disabled leaf is never offered the
// press even though it accepts, and the climbing middle takes it.
TEST(KsEventDispatchTest, APressClimbsUntilAHandlerThatTakesClimbingEventsAcceptsIt) {
  const struct {
    const char* label;
    int middleModes;
    int rootModes;
    bool leafAccepts;
    bool middleAccepts;
    bool leafEnabled;
    EventLog expected;
  } cases[] = {
      {"the leaf accepts", 0, 0, true, false, true, {"leaf:MouseDown", "scene:EventAccepted"}},
      {"nobody climbs", 0, 0, false, true, true, {"leaf:MouseDown"}},
      {"the middle climbs and ignores", kClimbing, 0, false, false, true, {"leaf:MouseDown", "middle:MouseDown"}},
      {"the middle climbs and accepts", kClimbing, kClimbing, false, true, true,
       {"leaf:MouseDown", "middle:MouseDown", "scene:EventAccepted"}},
      {"only the root climbs", kDescending, kClimbing, false, true, true, {"leaf:MouseDown", "root:MouseDown"}},
      {"a disabled leaf ignores", kClimbing, 0, true, true, false, {"middle:MouseDown", "scene:EventAccepted"}},
  };
  // A new rig for every case, so modes, accepting sets and the enabled state of one case cannot
  // leak into the next.
  for (const auto& c : cases) {
    DispatchRig rig;
    Tree tree(rig);
    SetModes(tree.middle, c.middleModes);
    SetModes(tree.root, c.rootModes);
    if (c.leafAccepts) rig.handlerOf(tree.leaf)->accepting.insert("MouseDown");
    if (c.middleAccepts) rig.handlerOf(tree.middle)->accepting.insert("MouseDown");
    tree.leaf->setEnabled(c.leafEnabled);
    // Drops any entries written while the tree was built, so only the press is compared.
    rig.log.clear();
    rig.press(50, 50);
    // The scene sees the press before any item, so every expected log starts with scene:MouseDown,
    // followed by the entries of the case.
    EventLog expected {"scene:MouseDown"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(rig.entriesOf({"root", "middle", "leaf", "scene"}), expected) << c.label;
  }
}

// Second is created after first and so stacks above it. Descent therefore visits second and its
// grandchild before first. When the grandchild accepts, the delivery ends there and first never
// gets the event. A child with only the climbing bit gets nothing itself, but its own children are
// still visited.
TEST(KsEventDispatchTest, ADownwardEventDescendsTopmostChildFirstThroughHandlersThatTakeIt) {
  const struct {
    const char* label;
    int modes[3];  // first child, second child, grandchild (in the second child)
    const char* acceptedBy;
    EventLog expected;
  } cases[] = {
      {"no child takes descending events", {0, 0, 0}, "", {"root:Widget"}},
      {"all take them", {kDescending, kDescending, kDescending}, "",
       {"root:Widget", "second:Widget", "grandchild:Widget", "first:Widget"}},
      {"the grandchild accepts", {kDescending, kDescending, kDescending}, "grandchild",
       {"root:Widget", "second:Widget", "grandchild:Widget", "scene:EventAccepted"}},
      {"a child without the bit is skipped, not its children", {kDescending, kClimbing, kDescending}, "",
       {"root:Widget", "grandchild:Widget", "first:Widget"}},
  };
  for (const auto& c : cases) {
    DispatchRig rig;
    auto* root = rig.item("root", KsRectF(0, 0, 100, 100));
    auto* first = rig.item("first", KsRectF(0, 0, 10, 10), root);
    auto* second = rig.item("second", KsRectF(0, 0, 10, 10), root);
    auto* grandchild = rig.item("grandchild", KsRectF(0, 0, 5, 5), second);
    SetModes(first, c.modes[0]);
    SetModes(second, c.modes[1]);
    SetModes(grandchild, c.modes[2]);
    // Only the label grandchild installs an accepting handler. Every other case leaves all items
    // ignoring Widget.
    if (std::string(c.acceptedBy) == "grandchild") rig.handlerOf(grandchild)->accepting.insert("Widget");
    rig.log.clear();
    KsWidgetEvent event;
    // Marks the event to travel from the root down into its children rather than up from a hit
    // item.
    event.setPropagatesDown(true);
    rig.scene.sendEvent(root, &event);
    EventLog expected {"scene:Widget"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(rig.entriesOf({"root", "first", "second", "grandchild", "scene"}), expected) << c.label;
  }
}

// The items sit side by side at x 0, 20, 40 and 60, each 10 wide, so x 25 hits b and x 65 hits d.
TEST(KsEventDispatchTest, GrabsSendTheMouseToTheGrabberUntilReleased) {
  DispatchRig rig;
  auto* a = rig.item("a", KsRectF(0, 0, 10, 10));
  auto* b = rig.item("b", KsRectF(20, 0, 10, 10));
  auto* c = rig.item("c", KsRectF(40, 0, 10, 10));
  auto* d = rig.item("d", KsRectF(60, 0, 10, 10));
  b->setFocusPolicy(KsGraphicsItem::ClickFocus);
  const std::set<std::string> items {"a", "b", "c", "d"};

  rig.press(25, 5);
  // Only b has ClickFocus. The press grabs it, so the following move over d is still logged as
  // b:MouseMove.
  EXPECT_EQ(rig.scene.mouseGrabberItem(), b) << "a click-focus item is grabbed implicitly at the press";
  rig.move(65, 5);
  rig.scene.grabMouse(a, false);
  rig.move(65, 5);
  EXPECT_EQ(rig.entriesOf(items), (EventLog {"b:MouseDown", "b:MouseMove", "a:MouseMove"}))
      << "an explicit grab replaces the implicit one";

  // Grabs on c and then d, followed by ungrabbing c. Afterwards moves go back to a, so releasing c
  // also released the d grab taken after it, while the earlier grab on a stays.
  rig.scene.grabMouse(c, false);
  rig.scene.grabMouse(d, false);
  rig.scene.ungrabMouse(c);
  rig.log.clear();
  rig.move(65, 5);
  rig.release(65, 5);
  EXPECT_EQ(rig.entriesOf(items), (EventLog {"a:MouseMove", "b:MouseUp"}))
      << "ungrabbing c let d go too; the release goes to the pressed item, not the grabber";
  // With every grab gone, a press over d is hit-tested normally and reaches d.
  rig.scene.ungrabMouse(a);
  rig.log.clear();
  rig.press(65, 5);
  EXPECT_EQ(rig.entriesOf(items), (EventLog {"d:MouseDown"}));
}

// Both the press at (15, 15) and the release at (25, 25) fall inside 10..30. That gives a
// MouseClicked between MouseDown and MouseUp.
TEST(KsEventDispatchTest, APressAndReleaseInsideOneItemClickIt) {
  DispatchRig rig;
  auto* button = rig.item("button", KsRectF(10, 10, 20, 20));
  button->setFocusPolicy(KsGraphicsItem::ClickFocus);
  rig.press(15, 15);
  rig.release(25, 25);
  EXPECT_EQ(rig.entriesOf({"button"}), (EventLog {"button:MouseDown", "button:MouseClicked", "button:MouseUp"}));
  EXPECT_EQ(rig.scene.mouseGrabberItem(), nullptr) << "the implicit grab ends with the release";
}

// Whether the button was grabbed at the press (ClickFocus) or not (policy 0), the release over
// other still goes to the button. No MouseClicked is logged, because the release left the button.
TEST(KsEventDispatchTest, AReleaseOutsideThePressedItemGoesToItWithoutAClick) {
  const struct {
    const char* label;
    int focusPolicy;
  } cases[] = {{"grabbed implicitly", KsGraphicsItem::ClickFocus}, {"not grabbed", 0}};
  for (const auto& c : cases) {
    DispatchRig rig;
    auto* button = rig.item("button", KsRectF(10, 10, 20, 20));
    rig.item("other", KsRectF(50, 50, 20, 20));
    button->setFocusPolicy(c.focusPolicy);
    rig.press(15, 15);
    rig.release(55, 55);
    EXPECT_EQ(rig.entriesOf({"button", "other"}), (EventLog {"button:MouseDown", "button:MouseUp"})) << c.label;
  }
}

// The handle comes from rig.widget rather than rig.item. It moves under the drag, as the position
// check shows, while the target only has drops enabled.
TEST(KsEventDispatchTest, DraggingAMovableItemStartsMovesEndsAndDropsWithoutAClick) {
  DispatchRig rig;
  auto* target = rig.item("target", KsRectF(0, 0, 200, 200));
  target->setAcceptDrops(true);
  auto* handle = rig.widget("handle", KsRectF(10, 10, 20, 20));
  rig.press(15, 15);
  // The third argument is the move delta. The two deltas sum to (15, 10).
  rig.move(20, 25, KsPoint(5, 10));
  rig.move(30, 25, KsPoint(10, 0));
  rig.release(30, 25);
  // Start (10, 10) plus deltas (5, 10) and (10, 0) gives (25, 20).
  EXPECT_EQ(handle->pos(), KsPointF(25, 20));
  // Each drag event is logged before the mouse event of the same step. The drop reaches the target
  // before the handle's MouseUp, and no MouseClicked appears because the mouse moved.
  EXPECT_EQ(rig.entriesOf({"handle", "target"}),
            (EventLog {"handle:DragStart", "handle:MouseDown", "handle:DragMove", "handle:MouseMove", "handle:DragMove",
                       "handle:MouseMove", "handle:DragEnd", "target:DragDrop", "handle:MouseUp"}));
  // The drag role is cleared once the release ends the drag.
  EXPECT_EQ(rig.scene.roleItem(KsGraphicsScene::DragItem), nullptr);

  rig.log.clear();
  rig.press(30, 25);
  rig.release(30, 25);
  EXPECT_EQ(rig.entriesOf({"handle"}), (EventLog {"handle:DragStart", "handle:MouseDown", "handle:MouseClicked",
                                                  "handle:DragEnd", "handle:MouseUp"}))
      << "a press without a move after a drag is a click";
}

// Parent and child both accept hover, and the child covers 20..40 inside the parent's 0..100.
TEST(KsEventDispatchTest, MovingIntoAChildEntersOnlyTheChildAndLeavingBothLeavesChildThenParent) {
  DispatchRig rig;
  auto* parent = rig.item("parent", KsRectF(0, 0, 100, 100));
  auto* child = rig.item("child", KsRectF(20, 20, 20, 20), parent);
  parent->setFlag(KsGraphicsItem::AcceptsHover);
  child->setFlag(KsGraphicsItem::AcceptsHover);
  const std::set<std::string> items {"parent", "child"};
  rig.move(10, 10);
  EXPECT_EQ(rig.entriesOf(items), (EventLog {"parent:HoverEnter", "parent:MouseMove"}));
  EXPECT_EQ(rig.scene.roleItem(KsGraphicsScene::HoveredItem), parent);
  rig.log.clear();
  rig.move(30, 30);
  // The parent was already entered, so moving into the child only enters the child, and the move
  // goes to the child.
  EXPECT_EQ(rig.entriesOf(items), (EventLog {"child:HoverEnter", "child:MouseMove"}));
  rig.log.clear();
  rig.move(300, 300);
  // A point outside both leaves the innermost item first, then its parent. No MouseMove is logged
  // because nothing is under the mouse.
  EXPECT_EQ(rig.entriesOf(items), (EventLog {"child:HoverLeave", "parent:HoverLeave"}));
  EXPECT_EQ(rig.scene.roleItem(KsGraphicsScene::HoveredItem), nullptr);
  auto* handler = static_cast<KsDefaultViewEventHandler*>(rig.view.eventHandler());
  EXPECT_TRUE(handler->hoverStack().empty());
}

// The field takes focus on click. The cover is created later and so stacks above the field once
// they overlap.
TEST(KsEventDispatchTest, ClickingWhereNothingTakesTheFocusClearsIt) {
  DispatchRig rig;
  auto* field = rig.item("field", KsRectF(0, 0, 20, 20));
  field->setFlag(KsGraphicsItem::Focusable);
  field->setFocusPolicy(KsGraphicsItem::ClickFocus);
  auto* cover = rig.item("cover", KsRectF(50, 0, 20, 20));
  rig.press(5, 5);
  rig.release(5, 5);
  EXPECT_EQ(rig.scene.focusItem(), field);
  cover->setFlag(KsGraphicsItem::StopsClickFocus);
  // The field is moved to (50, 0), the cover's own position. A press at (55, 5) now meets the
  // cover first, the search for a focus item stops there, and the existing focus is cleared
  // instead of kept.
  field->setPos(50, 0);  // now under the cover, which stops the search
  rig.press(55, 5);
  EXPECT_EQ(rig.scene.focusItem(), nullptr);
}

// Each case lists the keys held while the Tab event is built and the values scene.tabs must hold
// afterwards. With no modifier, one true is recorded; with Shift, one false. Control, Alt
// (VK_MENU), or Shift with Control record nothing.
TEST(KsEventDispatchTest, TabMovesTheFocusUnlessCtrlOrAltIsHeld) {
  const struct {
    std::vector<int> held;
    std::vector<bool> tabs;
  } cases[] = {
      {{}, {true}}, {{VK_SHIFT}, {false}}, {{VK_CONTROL}, {}}, {{VK_MENU}, {}}, {{VK_SHIFT, VK_CONTROL}, {}},
  };
  for (const auto& c : cases) {
    DispatchRig rig;
    // 0x8000 marks a key as held, and 0 clears it. The keys are cleared again before the event is
    // sent, so the event must keep the modifier state from its construction.
    for (int key : c.held) winport::SetKeyStateForTesting(key, static_cast<SHORT>(0x8000));
    KsKeyDownEvent tab(VK_TAB, 0);
    for (int key : c.held) winport::SetKeyStateForTesting(key, 0);
    rig.send(&tab);
    EXPECT_EQ(rig.scene.tabs, c.tabs);
    // 0x41 is the virtual key for A. A non-Tab key must leave tabs as it was.
    KsKeyDownEvent letter(0x41, 0);
    rig.send(&letter);
    EXPECT_EQ(rig.scene.tabs, c.tabs) << "only Tab";
  }
}

TEST(KsEventDispatchTest, AResizeLeavesEveryHoveredItemAndClearsTheFocus) {
  DispatchRig rig;
  auto* parent = rig.item("parent", KsRectF(0, 0, 100, 100));
  auto* child = rig.item("child", KsRectF(20, 20, 20, 20), parent);
  parent->setFlag(KsGraphicsItem::AcceptsHover);
  child->setFlag(KsGraphicsItem::AcceptsHover);
  child->setFlag(KsGraphicsItem::Focusable);
  // The move to (30, 30) enters the parent and then the child, so both are hovered when the resize
  // arrives.
  rig.move(30, 30);
  rig.scene.setFocusItem(child, 0);
  rig.log.clear();
  KsResizeEvent resize;
  resize.setSize(KsSizeF(300, 200));
  rig.send(&resize);
  // The resize leaves hovered items innermost first, then takes focus from the child.
  EXPECT_EQ(rig.entriesOf({"parent", "child"}), (EventLog {"child:HoverLeave", "parent:HoverLeave", "child:FocusOut"}));
  EXPECT_EQ(rig.scene.focusItem(), nullptr);
  // The view's scene and viewport rectangles both take the new 300 by 200 size at the origin.
  EXPECT_EQ(rig.view.sceneRect(), KsRectF(0, 0, 300, 200));
  EXPECT_EQ(rig.view.viewportRect(), KsRectF(0, 0, 300, 200));
}

// The doomed item's MouseDown slot deletes the item. The parent climbs, so it would be offered an
// ignored press, yet nothing at all is logged for either item.
TEST(KsEventDispatchTest, AHandlerThatDestroysItsItemEndsTheDelivery) {
  DispatchRig rig;
  auto* parent = rig.item("parent", KsRectF(0, 0, 100, 100));
  auto* doomed = rig.item("doomed", KsRectF(0, 0, 50, 50), parent);
  SetModes(parent, kClimbing);
  doomed->eventHandler()->connect(KsMouseDownEvent::staticClassRecord(),
                                  [](KsGraphicsItem* item, KsEvent*) { delete item; });
  rig.press(10, 10);
  EXPECT_EQ(rig.entriesOf({"parent", "doomed"}), EventLog {}) << "the parent is not offered the press";
  // The deleted child has also left its parent's child list.
  EXPECT_EQ(parent->children().size(), 0u);

  // A clicked item destroyed before the click reaches it.
  auto* button = rig.item("button", KsRectF(0, 0, 50, 50), parent);
  auto* handler = static_cast<KsSceneEventHandler*>(rig.scene.eventHandler());
  // The scene handler deletes the clicked item from inside the MouseClicked callback, before the
  // click and the MouseUp reach it. The release then logs nothing for the button or the parent.
  handler->registerCallback(KsMouseClickedEvent::staticClassRecord(), [](KsGraphicsScene*, KsEvent* event) {
    delete static_cast<KsMouseClickedEvent*>(event)->clickedItem();
  });
  rig.press(10, 10);
  rig.log.clear();
  rig.release(10, 10);
  EXPECT_EQ(rig.entriesOf({"parent", "button"}), EventLog {}) << "the release was the button's, which is gone";
  EXPECT_EQ(parent->children().size(), 0u);
  (void)button;
}

// Inner is hovered inside outer, so the move to (10, 10) has entered both.
TEST(KsEventDispatchTest, AHoveredItemLeavingTheSceneIsToldUnlessItIsBeingDestroyed) {
  DispatchRig rig;
  auto* outer = rig.item("outer", KsRectF(0, 0, 100, 100));
  auto* inner = rig.item("inner", KsRectF(0, 0, 50, 50), outer);
  outer->setFlag(KsGraphicsItem::AcceptsHover);
  inner->setFlag(KsGraphicsItem::AcceptsHover);
  rig.move(10, 10);
  rig.log.clear();
  // Removing the hovered subtree sends HoverLeave innermost first and empties the view handler's
  // hover stack. The test still deletes outer itself afterwards.
  rig.scene.removeItem(outer);
  EXPECT_EQ(rig.entriesOf({"outer", "inner"}), (EventLog {"inner:HoverLeave", "outer:HoverLeave"}));
  auto* handler = static_cast<KsDefaultViewEventHandler*>(rig.view.eventHandler());
  EXPECT_TRUE(handler->hoverStack().empty());
  delete outer;

  auto* doomed = rig.item("doomed", KsRectF(0, 0, 100, 100));
  doomed->setFlag(KsGraphicsItem::AcceptsHover);
  rig.move(20, 20);
  rig.log.clear();
  // Deleting a hovered item logs no HoverLeave for it, yet the hover stack is still emptied. The
  // move that follows runs with the item gone.
  delete doomed;
  EXPECT_TRUE(rig.entriesOf({"doomed"}).empty());
  EXPECT_TRUE(handler->hoverStack().empty());
  rig.move(30, 30);
}

// The plain item lies under (10, 10). The focusable one at (200, 0) does not.
TEST(KsEventDispatchTest, TheWheelGoesToTheFocusItemWhenItIsFocusable) {
  DispatchRig rig;
  auto* plain = rig.item("plain", KsRectF(0, 0, 100, 100));
  auto* focusable = rig.item("focusable", KsRectF(200, 0, 10, 10));
  focusable->setFlag(KsGraphicsItem::Focusable);
  KsMouseWheelEvent wheel;
  wheel.setViewportPos(KsPoint(10, 10));
  rig.send(&wheel);
  // With no focus item, the wheel reaches no item, not even the one under it.
  EXPECT_TRUE(rig.entriesOf({"plain", "focusable"}).empty()) << "no focus item";
  rig.scene.setFocusItem(focusable, 0);
  rig.log.clear();
  KsMouseWheelEvent focused;
  focused.setViewportPos(KsPoint(10, 10));
  rig.send(&focused);
  // Once focusable holds the focus, the wheel goes to it even though the position is over plain.
  EXPECT_EQ(rig.entriesOf({"plain", "focusable"}), (EventLog {"focusable:MouseWheel"}));
  (void)plain;
}

TEST(KsEventDispatchTest, AMovableWidgetShowsTheHandWhileHoveredAndPutsTheCursorBack) {
  // The cursor manager is a single shared instance, so the shape is reset to 0 before the checks.
  KsCursorManager* cursors = KsCursorManager::instance();
  cursors->setCursorShape(0);
  DispatchRig rig;
  auto* handle = rig.widget("handle", KsRectF(0, 0, 50, 50));
  handle->setFlag(KsGraphicsItem::AcceptsHover);
  rig.move(10, 10);
  // Hovering the widget changes the shape to 13. Leaving it at (100, 100) restores the 0 set
  // before.
  EXPECT_EQ(cursors->current()->shape, 13);
  rig.move(100, 100);
  EXPECT_EQ(cursors->current()->shape, 0);

  rig.move(10, 10);
  // Removing a hovered widget from the scene restores the shape at once, before the test deletes
  // it.
  rig.scene.removeItem(handle);
  EXPECT_EQ(cursors->current()->shape, 0) << "an item that leaves the scene is left first";
  delete handle;

  auto* doomed = rig.widget("doomed", KsRectF(0, 0, 50, 50));
  doomed->setFlag(KsGraphicsItem::AcceptsHover);
  rig.move(20, 20);
  EXPECT_EQ(cursors->current()->shape, 13);
  // Deleting a widget while it is hovered also restores the shape.
  delete doomed;
  EXPECT_EQ(cursors->current()->shape, 0) << "a widget destroyed under the mouse puts the cursor back";
}
