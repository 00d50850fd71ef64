/*
 * Checks the scene event classes outside any view: registration in ClassRegistry, and how each
 * event type finds its receiver in a scene. Receivers come from accepted mouse buttons and
 * blocking flags, the grab, the focus, the hovered role or drop acceptance, and the search result
 * is kept once made. Other checks cover modifiers captured when a key event is built, the wheel
 * direction threshold, which flags copies keep, and KsEventSignalDispatch, which calls only slots
 * connected to the exact class of an event. The helpers make overlapping top-level items and
 * positioned button events, and HeldKeys scopes the simulated keyboard state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ClassRegistry.h"
#include "core/KsEventSignalDispatch.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "support/SceneTesting.h"
#include "user/Input.h"

namespace {

using Items = std::vector<KsGraphicsItem*>;

// Makes a top-level item in the scene, a size by size square at (x, y) that accepts the given
// button mask. With the defaults, items made one after another overlap fully on 0..100.
KsGraphicsItem* Item(KsGraphicsScene* scene, int buttons, double x = 0, double y = 0, double size = 100) {
  auto* item = new KsGraphicsItem(nullptr, scene);
  item->setGeometry(x, y, size, size);
  item->setAcceptedMouseButton(buttons, true);
  return item;
}

// Builds a button event of any type at a scene position. Scene positions are what receiver()
// hit-tests.
template <typename Event>
Event PressAt(int x, int y, int button) {
  Event event;
  event.setScenePos(KsPoint(x, y));
  event.setButton(button);
  return event;
}

// Records every item its slot is called with. It accepts the event only when acceptIt is set, so
// the return value of dispatch can be checked both ways.
class SignalReceiver : public KsTrackable {
 public:
  void onEvent(KsGraphicsItem* item, KsEvent* event) {
    items.push_back(item);
    if (acceptIt) event->accept();
  }
  Items items;
  bool acceptIt = false;
};

// Sets the keyboard state for one test and clears it after.
class HeldKeys {
 public:
  // Marks the keys as held with 0x8000 for the lifetime of the object. The destructor writes 0
  // back, so a failing check cannot leave a key held for later cases.
  explicit HeldKeys(std::vector<int> keys) : m_keys(std::move(keys)) {
    for (int key : m_keys) winport::SetKeyStateForTesting(key, static_cast<SHORT>(0x8000));
  }
  ~HeldKeys() {
    for (int key : m_keys) winport::SetKeyStateForTesting(key, 0);
  }

 private:
  std::vector<int> m_keys;
};

}  // namespace

// Each listed class must be found by name, have a type id below 0x1000000, derive from
// KsSceneEvent, and create an object that reports the same record. The test deletes that object
// itself.
TEST(KsEventsTest, EventClassesAreRegisteredByNameWithCounterIdsAndTheirBases) {
  const ClassRegistry* registry = ClassRegistry::instance();
  const char* const names[] = {"KsMouseDownEvent", "KsDragStartEvent", "KsNcHitTestEvent", "KsCheckBoxEvent",
                               "KsFocusGainEvent", "KsEventAcceptedEvent", "KsUpdateHoverEvent"};
  for (const char* name : names) {
    const ClassRecord* record = registry->findByName(name);
    ASSERT_NE(record, nullptr) << name;
    EXPECT_LT(record->typeId(), 0x1000000) << name << " takes a counter id, not a four-character one";
    EXPECT_TRUE(record->inherits(KsSceneEvent::staticClassRecord())) << name;
    KsRttiObject* made = record->create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->classRecord(), record);
    delete made;
  }
  // KsNcHitTestEvent's direct base is KsWinEvent, while it still counts as a scene event above.
  // ksCast succeeds for a real base and returns null for an unrelated class.
  EXPECT_EQ(registry->findByName("KsNcHitTestEvent")->base(), KsWinEvent::staticClassRecord());
  KsMouseMoveEvent move;
  EXPECT_EQ(move.eventClass(), KsMouseMoveEvent::staticClassRecord());
  EXPECT_NE(ksCast<KsMouseEvent>(&move), nullptr);
  EXPECT_EQ(ksCast<KsKeyEvent>(&move), nullptr);
}

// LeftOnly is created second and lies on top. A right press passes over it to below, unless
// BlocksInputBelow makes the search stop at it with no receiver. A left press stops at leftOnly.
TEST(KsEventsTest, ARightPressPassesOverALeftOnlyItemUnlessItBlocksInputBelow) {
  scene_testing::OwningScene scene;
  auto* below = Item(&scene, KsMouseEvent::RightButton);
  auto* leftOnly = Item(&scene, KsMouseEvent::LeftButton);
  auto press = PressAt<KsMouseDownEvent>(50, 50, KsMouseEvent::RightButton);
  EXPECT_EQ(press.receiver(&scene), below);
  leftOnly->setFlag(KsGraphicsItem::BlocksInputBelow);
  auto blocked = PressAt<KsMouseDownEvent>(50, 50, KsMouseEvent::RightButton);
  EXPECT_EQ(blocked.receiver(&scene), nullptr);
  auto left = PressAt<KsMouseDownEvent>(50, 50, KsMouseEvent::LeftButton);
  EXPECT_EQ(left.receiver(&scene), leftOnly);
}

// The item accepts no buttons, yet a move without a button is accepted by it, while a left press
// is not.
TEST(KsEventsTest, AMoveWithoutButtonIsAcceptedByAnyItem) {
  scene_testing::OwningScene scene;
  auto* item = Item(&scene, 0);
  KsMouseMoveEvent move;
  move.setScenePos(KsPoint(10, 10));
  EXPECT_TRUE(move.isAcceptedBy(item));
  EXPECT_EQ(move.receiver(&scene), item);
  scene.setRoleItem(KsGraphicsScene::HoveredItem, nullptr);
  auto press = PressAt<KsMouseDownEvent>(10, 10, KsMouseEvent::LeftButton);
  EXPECT_FALSE(press.isAcceptedBy(item));
}

// Covering is created after the search and would be on top. The first result is still returned,
// because the receiver is found once per event.
TEST(KsEventsTest, TheReceiverIsSearchedOnce) {
  scene_testing::OwningScene scene;
  auto* first = Item(&scene, KsMouseEvent::LeftButton);
  auto press = PressAt<KsMouseUpEvent>(10, 10, KsMouseEvent::LeftButton);
  EXPECT_EQ(press.receiver(&scene), first);
  auto* covering = Item(&scene, KsMouseEvent::LeftButton);
  EXPECT_EQ(press.receiver(&scene), first) << "items that moved since do not count";
  // (500, 500) is outside every item. Moving covering to 450..550 afterwards does not change the
  // empty result, and the event reports itself resolved.
  auto nothing = PressAt<KsMouseUpEvent>(500, 500, KsMouseEvent::LeftButton);
  EXPECT_EQ(nothing.receiver(&scene), nullptr);
  covering->setPos(450, 450);
  EXPECT_EQ(nothing.receiver(&scene), nullptr) << "an empty search is not repeated either";
  EXPECT_TRUE(nothing.isResolved());
}

// Under is the only item at (10, 10) and takes left clicks. Focusable and hovered sit far away, so
// each check shows a role winning over position.
TEST(KsEventsTest, ReceiversFollowTheGrabberTheTargetAndTheFocus) {
  scene_testing::OwningScene scene;
  auto* under = Item(&scene, KsMouseEvent::LeftButton);
  auto* focusable = Item(&scene, 0, 300, 300, 10);
  focusable->setFlag(KsGraphicsItem::Focusable);
  auto* hovered = Item(&scene, 0, 400, 400, 10);
  scene.setFocusItem(focusable, 0);

  KsMouseWheelEvent wheel;
  wheel.setScenePos(KsPoint(10, 10));
  EXPECT_EQ(wheel.receiver(&scene), focusable) << "the wheel goes to the focus item";
  KsKeyDownEvent key(0x41, 0);
  EXPECT_EQ(key.receiver(&scene), focusable);
  EXPECT_TRUE(key.isAcceptedBy(focusable));
  // A key event accepts only the focus item, not the item under the position.
  EXPECT_FALSE(key.isAcceptedBy(under));

  scene.setRoleItem(KsGraphicsScene::HoveredItem, hovered);
  KsMouseMoveEvent move;
  move.setScenePos(KsPoint(10, 10));
  EXPECT_EQ(move.receiver(&scene), hovered) << "a move goes to the hovered item before the one under it";

  // After the grab, a press at (10, 10) and a wheel event with no position both go to the grabber.
  scene.grabMouse(focusable, false);
  auto press = PressAt<KsMouseDownEvent>(10, 10, KsMouseEvent::LeftButton);
  EXPECT_EQ(press.receiver(&scene), focusable);
  KsMouseWheelEvent grabbedWheel;
  EXPECT_EQ(grabbedWheel.receiver(&scene), focusable);
  KsDragDropEvent drop;
  drop.setScenePos(KsPoint(10, 10));
  EXPECT_EQ(drop.receiver(&scene), nullptr) << "a drop ignores the grab; nothing here accepts drops";
  under->setAcceptDrops(true);
  KsDragDropEvent accepted;
  accepted.setScenePos(KsPoint(10, 10));
  EXPECT_EQ(accepted.receiver(&scene), under);
  // Once under is named as the dragged item, it refuses the drop, so an item is never dropped onto
  // itself.
  accepted.setDraggedItem(under);
  EXPECT_FALSE(accepted.isAcceptedBy(under)) << "never onto itself";
}

// Each case gives the held keys and the exact modifiers and modifierMask values the event must
// carry. The values are read while HeldKeys is alive during construction.
TEST(KsEventsTest, AKeyEventBuiltWhileCtrlIsHeldCarriesItsFlagAndMask) {
  const struct {
    std::vector<int> held;
    int modifiers;
    int mask;
  } cases[] = {
      {{}, 0, 0},
      {{VK_CONTROL}, 2, 0x4000000},
      {{VK_SHIFT, VK_MENU}, 5, 0x2000000 | 0x8000000},
  };
  for (const auto& c : cases) {
    const HeldKeys keys(c.held);
    KsKeyDownEvent event(VK_TAB, 0);
    EXPECT_EQ(event.modifiers(), c.modifiers);
    EXPECT_EQ(event.modifierMask(), c.mask);
    EXPECT_EQ(event.key(), static_cast<std::uintptr_t>(VK_TAB));
  }
}

// The threshold sits between 0.9e-8, which is not up, and 1e-8, which is. Zero and negative deltas
// are not up.
TEST(KsEventsTest, TheWheelIsUpFromADeltaOfOneHundredMillionth) {
  const struct {
    double delta;
    bool up;
  } cases[] = {{0, false}, {1e-8, true}, {0.9e-8, false}, {120, true}, {-120, false}};
  for (const auto& c : cases) {
    KsMouseWheelEvent wheel;
    wheel.setDelta(c.delta);
    EXPECT_EQ(wheel.isUp(), c.up) << c.delta;
  }
}

// A resize descends into children by default, while a mouse press does not. Copying a resize keeps
// both its accepted state and its propagate-down flag.
TEST(KsEventsTest, CopiesKeepOnlyTheLowFlagBits) {
  KsResizeEvent resize;
  EXPECT_TRUE(resize.propagatesDown()) << "a resize descends into children";
  resize.accept();
  const KsResizeEvent copy(resize);
  EXPECT_TRUE(copy.isAccepted());
  EXPECT_TRUE(copy.propagatesDown());
  KsMouseDownEvent press;
  EXPECT_FALSE(press.propagatesDown()) << "a mouse event climbs";
  KsFocusEvent focus;
  EXPECT_EQ(focus.reason(), 8);
}

// Dispatch returns false when no slot is connected for the exact class. A connection made for the
// base KsMouseEvent is not called for a KsMouseDownEvent. With an exact-class slot that accepts,
// dispatch returns true and the slot receives the item.
TEST(KsEventsTest, ADispatchCallsOnlyTheSignalsOfTheEventsOwnClass) {
  KsEventSignalDispatch dispatch;
  SignalReceiver receiver;
  KsGraphicsItem item;
  KsMouseDownEvent press;
  EXPECT_FALSE(dispatch.dispatch(&item, &press)) << "nothing connected";
  dispatch.connect(KsMouseEvent::staticClassRecord(), &receiver, &SignalReceiver::onEvent);
  EXPECT_FALSE(dispatch.dispatch(&item, &press));
  EXPECT_TRUE(receiver.items.empty()) << "a base class's connection is not called for a subclass";
  dispatch.connect(KsMouseDownEvent::staticClassRecord(), &receiver, &SignalReceiver::onEvent);
  receiver.acceptIt = true;
  EXPECT_TRUE(dispatch.dispatch(&item, &press));
  EXPECT_EQ(receiver.items, (Items {&item}));
}
