/*
 * Checks KsGraphicsItem on its own and in small trees. The cases cover default state, geometry,
 * and change reports through itemChanged and through KsItemChangeListener masks, including changes
 * made while a listener is being told. They also cover sibling stacking by z value and insertion,
 * reparenting rules and notices, and teardown when a destructor deletes a sibling. Further cases
 * cover focus proxy checks, mapping without a scene, tree queries, properties, the clip rectangle,
 * handler ownership and animation detachment. RecordingItem and RecordingListener collect the
 * change codes and values that the checks compare.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "animation/KsAbstractAnimation.h"
#include "core/KsGuardedPtr.h"
#include "core/KsVariant.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsItemEventHandler.h"
#include "support/DebugCapture.h"
#include "support/SceneTesting.h"

using scene_testing::ListenerCall;
using scene_testing::RecordingItem;
using scene_testing::RecordingListener;

namespace {

using Items = std::vector<KsGraphicsItem*>;

// An item whose destructor deletes another item (a sibling, say).
class SiblingKiller : public KsGraphicsItem {
 public:
  // Deletes victim in its destructor. This lets a parent's teardown be checked when a child
  // removes a sibling partway through.
  explicit SiblingKiller(KsGraphicsItem* parent) : KsGraphicsItem(parent) {}
  ~SiblingKiller() override { delete victim; }
  KsGraphicsItem* victim = nullptr;
};

// A 1000-length animation that does nothing on update. It only gives the item something that can
// be started and stopped.
class IdleAnimation : public KsAbstractAnimation {
 public:
  IdleAnimation() { setDuration(1000); }

 protected:
  void updateCurrentTime(int) override {}
};

}  // namespace

// Accepted buttons form a bit mask: setting 1 and 4 gives 5, and clearing 1 leaves 4. An item
// without a parent has sibling index -1.
TEST(KsGraphicsItemTest, ANewItemAcceptsNoMouseButtonUntilTold) {
  KsGraphicsItem item;
  EXPECT_EQ(item.acceptedMouseButtons(), 0);
  item.setAcceptedMouseButton(1, true);
  item.setAcceptedMouseButton(4, true);
  EXPECT_EQ(item.acceptedMouseButtons(), 5);
  item.setAcceptedMouseButton(1, false);
  EXPECT_EQ(item.acceptedMouseButtons(), 4);
  EXPECT_TRUE(item.isVisible());
  EXPECT_TRUE(item.isEnabled());
  EXPECT_EQ(item.flags(), 0u);
  EXPECT_EQ(item.opacity(), 1.0);
  EXPECT_EQ(item.siblingIndex(), -1);
}

TEST(KsGraphicsItemTest, SetGeometryGivesPositionAndRectangleAndReportsOneGeometryChange) {
  RecordingItem item;
  item.setGeometry(10, 20, 30, 40);
  EXPECT_EQ(item.pos(), KsPointF(10, 20));
  EXPECT_EQ(item.rect(), KsRectF(0, 0, 30, 40));
  EXPECT_EQ(item.geometry(), KsRectF(10, 20, 30, 40));
  // One setGeometry reports one geometry change and one position change. Setting the same values
  // again reports nothing.
  EXPECT_EQ(item.count(KsGraphicsItem::GeometryChange), 1);
  EXPECT_EQ(item.count(KsGraphicsItem::PositionChange), 1);
  item.setGeometry(10, 20, 30, 40);
  EXPECT_EQ(item.count(KsGraphicsItem::GeometryChange), 1) << "the same geometry again changes nothing";
  item.setWidth(50);
  item.setY(5);
  EXPECT_EQ(item.geometry(), KsRectF(10, 5, 50, 40));
  // SetWidth and setY each add one geometry change, making 3.
  EXPECT_EQ(item.count(KsGraphicsItem::GeometryChange), 3);
}

// Every setFlag call is reported, even when it changes nothing. The table shows Movable as 0x1,
// Focusable as 0x4, and both together as 0x5.
TEST(KsGraphicsItemTest, EverySetFlagCallIsAnnouncedWithTheNewAndTheOldFlags) {
  // Keeps the flags words of each flags change.
  struct FlagsItem : KsGraphicsItem {
    void itemChanged(int change, const KsVariant& newValue, const KsVariant& oldValue) override {
      if (change == FlagsChange) heard.push_back({newValue.toUInt(), oldValue.toUInt()});
      // Passes the change on to the base, so the item's normal handling still runs.
      KsGraphicsItem::itemChanged(change, newValue, oldValue);
    }
    std::vector<std::pair<unsigned, unsigned>> heard;
  };
  const struct {
    KsGraphicsItem::Flag flag;
    bool on;
    unsigned newFlags;
    unsigned oldFlags;
  } calls[] = {
      {KsGraphicsItem::Movable, true, 0x1, 0x0},
      {KsGraphicsItem::Movable, true, 0x1, 0x1},      // set again
      {KsGraphicsItem::Focusable, false, 0x1, 0x1},   // cleared while clear
      {KsGraphicsItem::Focusable, true, 0x5, 0x1},
      {KsGraphicsItem::Movable, false, 0x4, 0x5},
  };
  FlagsItem item;
  for (const auto& call : calls) item.setFlag(call.flag, call.on);
  ASSERT_EQ(item.heard.size(), std::size(calls));
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    EXPECT_EQ(item.heard[i], std::make_pair(calls[i].newFlags, calls[i].oldFlags)) << "call " << i;
  }
  EXPECT_EQ(item.flags(), 0x4u);
}

// SetPos reports a geometry change from the empty rectangle to (3, 4, 0, 0). Hide reports no
// geometry change at all. Each listener receives only the kinds in its mask, in the order they
// happened.
TEST(KsGraphicsItemTest, ListenersHearTheChangesTheirMaskSelects) {
  KsGraphicsItem item;
  RecordingListener geometry(KsItemChangeListener::GeometryChange);
  RecordingListener rest(KsItemChangeListener::PositionChange | KsItemChangeListener::VisibilityChange);
  geometry.watch(&item);
  rest.watch(&item);
  item.setPos(3, 4);
  item.hide();
  ASSERT_EQ(geometry.calls.size(), 1u);
  EXPECT_EQ(geometry.calls[0].newValue.toRectF(), KsRectF(3, 4, 0, 0));
  EXPECT_EQ(geometry.calls[0].oldValue.toRectF(), KsRectF(0, 0, 0, 0));
  ASSERT_EQ(rest.calls.size(), 2u);
  EXPECT_EQ(rest.calls[0].mask, KsItemChangeListener::PositionChange);
  EXPECT_EQ(rest.calls[0].newValue.toPointF(), KsPointF(3, 4));
  EXPECT_EQ(rest.calls[1].mask, KsItemChangeListener::VisibilityChange);
  EXPECT_FALSE(rest.calls[1].newValue.toBool());
  // Watching an item is logged as "attached" followed by its sequence number.
  EXPECT_EQ(rest.log, (std::vector<std::string> {"attached " + std::to_string(item.sequenceNumber())}));
}

// The first listener widens the item to 20 while being told of width 10. The second listener hears
// that nested change, 20, before the outer one, 10, and the final width is 20.
TEST(KsGraphicsItemTest, AChangeAListenerMakesWhileToldOfAChangeIsToldToo) {
  KsGraphicsItem item;
  RecordingListener first(KsItemChangeListener::GeometryChange);
  RecordingListener second(KsItemChangeListener::GeometryChange);
  first.watch(&item);
  second.watch(&item);
  first.onChange = [&item] {
    if (item.width() == 10) item.setWidth(20);
  };
  item.setWidth(10);
  ASSERT_EQ(second.calls.size(), 2u) << "the listener's own change, then the first";
  EXPECT_EQ(second.calls[0].newValue.toRectF(), KsRectF(0, 0, 20, 0));
  EXPECT_EQ(second.calls[1].newValue.toRectF(), KsRectF(0, 0, 10, 0));
  EXPECT_EQ(item.width(), 20);
}

TEST(KsGraphicsItemTest, SiblingsOfEqualZStackByInsertionAndByZOnceRaised) {
  KsGraphicsItem parent;
  auto* first = new KsGraphicsItem(&parent);
  auto* second = new KsGraphicsItem(&parent);
  // Order is checked only after ensureChildrenSorted. Equal z values keep insertion order, bottom
  // first.
  parent.ensureChildrenSorted();
  EXPECT_EQ(parent.children(), (Items {first, second}));
  EXPECT_TRUE(KsGraphicsItem::stacksBelow(first, second));
  first->setZValue(1);
  EXPECT_FALSE(KsGraphicsItem::stacksBelow(first, second));
  parent.ensureChildrenSorted();
  EXPECT_EQ(parent.children(), (Items {second, first}));
  // A third child still comes above the second, its equal in z.
  auto* third = new KsGraphicsItem(&parent);
  parent.ensureChildrenSorted();
  EXPECT_EQ(parent.children(), (Items {second, third, first}));
}

// Whatever z values the parent and child have, a descendant stacks above its ancestor, and the
// root stays below its child.
TEST(KsGraphicsItemTest, ADescendantIsAboveItsAncestorWhateverTheZValues) {
  const struct {
    double parentZ;
    double childZ;
  } cases[] = {{0, 0}, {5, -5}, {-5, 5}};
  for (const auto& c : cases) {
    KsGraphicsItem root;
    auto* parent = new KsGraphicsItem(&root);
    auto* child = new KsGraphicsItem(parent);
    auto* grandchild = new KsGraphicsItem(child);
    parent->setZValue(c.parentZ);
    child->setZValue(c.childZ);
    EXPECT_TRUE(KsGraphicsItem::stacksBelow(parent, grandchild)) << c.parentZ << " " << c.childZ;
    EXPECT_FALSE(KsGraphicsItem::stacksBelow(grandchild, parent));
    EXPECT_TRUE(KsGraphicsItem::stacksBelow(&root, child));
  }
}

// Setting the current parent again, or the item itself, changes nothing and reports nothing.
TEST(KsGraphicsItemTest, ReparentingToItselfOrItsParentChangesNothing) {
  RecordingItem parent;
  auto* child = new RecordingItem(&parent);
  parent.changes.clear();
  child->changes.clear();
  child->setParentItem(&parent);
  child->setParentItem(child);
  EXPECT_EQ(child->parentItem(), &parent);
  EXPECT_TRUE(child->changes.empty());
  EXPECT_TRUE(parent.changes.empty());
}

// Reparenting tells the old parent a child was removed, tells the new parent a child was added,
// and tells the child its parent changed. The child is then at depth 1 under the top-level second.
TEST(KsGraphicsItemTest, ReparentingAnnouncesRemovalAdditionAndTheNewParent) {
  RecordingItem first;
  RecordingItem second;
  auto* child = new RecordingItem(&first);
  first.changes.clear();
  child->changes.clear();
  child->setParentItem(&second);
  EXPECT_EQ(first.changes, (std::vector<int> {KsGraphicsItem::ChildRemoved}));
  EXPECT_EQ(second.changes, (std::vector<int> {KsGraphicsItem::ChildAdded}));
  EXPECT_EQ(child->changes, (std::vector<int> {KsGraphicsItem::ParentChange}));
  EXPECT_TRUE(first.children().empty());
  EXPECT_EQ(second.children(), (Items {child}));
  EXPECT_EQ(child->depth(), 1);
}

// Both attempts would form a cycle. Each is refused with the same debug line, and all parents stay
// as they were.
TEST(KsGraphicsItemTest, ADescendantCannotBecomeTheParentOfItsAncestor) {
  engine_testing::DebugCapture debug;
  KsGraphicsItem root;
  auto* child = new KsGraphicsItem(&root);
  auto* grandchild = new KsGraphicsItem(child);
  root.setParentItem(grandchild);
  child->setParentItem(grandchild);
  EXPECT_EQ(root.parentItem(), nullptr);
  EXPECT_EQ(child->parentItem(), &root);
  EXPECT_EQ(grandchild->parentItem(), child);
  const std::string line = "KsGraphicsItem::setParentItem - cannot make a descendant the parent of its ancestor";
  EXPECT_EQ(debug.lines(), (std::vector<std::string> {line, line}));
  EXPECT_EQ(grandchild->topLevelItem(), &root) << "no cycle to walk for ever";
}

// Victim is created before killer, and last after it. Deleting the parent must delete last even
// though victim is removed partway through, and must not delete victim a second time. The guarded
// pointers turn null once their items are gone.
TEST(KsGraphicsItemTest, AChildThatDeletesASiblingIsNotDeletedTwice) {
  auto* parent = new KsGraphicsItem();
  auto* victim = new KsGraphicsItem(parent);
  auto* killer = new SiblingKiller(parent);
  auto* last = new KsGraphicsItem(parent);
  killer->victim = victim;
  const KsGuardedPtr lastAlive(last);
  const KsGuardedPtr victimAlive(victim);
  delete parent;
  EXPECT_EQ(lastAlive.get(), nullptr);
  EXPECT_EQ(victimAlive.get(), nullptr);
}

// The listener goes out of scope while still watching. Its destruction detaches it, so later
// changes to the item reach nothing.
TEST(KsGraphicsItemTest, AListenerDestroyedWhileWatchingLeavesItsItems) {
  KsGraphicsItem item;
  {
    RecordingListener listener(KsItemChangeListener::GeometryChange | KsItemChangeListener::Destroyed);
    listener.watch(&item);
  }
  item.setPos(1, 1);  // would call the freed listener
  item.resize(5, 5);
  SUCCEED();
}

TEST(KsGraphicsItemTest, AnItemBeingDestroyedTellsItsListenersAndLetsThemGo) {
  RecordingListener listener(KsItemChangeListener::Destroyed);
  auto* item = new KsGraphicsItem();
  // The id is read before the item is deleted, for comparison with the log.
  const std::string id = std::to_string(item->sequenceNumber());
  listener.watch(item);
  // Deleting the item sends one Destroyed notice, then detaches the listener, which no longer
  // watches anything.
  delete item;
  ASSERT_EQ(listener.calls.size(), 1u);
  EXPECT_EQ(listener.calls[0].mask, KsItemChangeListener::Destroyed);
  EXPECT_EQ(listener.log, (std::vector<std::string> {"attached " + id, "detached " + id}));
  EXPECT_TRUE(listener.watchedItems().empty());
}

TEST(KsGraphicsItemTest, RaisingATopLevelItemReordersTheScene) {
  scene_testing::OwningScene scene;
  auto* low = new KsGraphicsItem(nullptr, &scene);
  auto* high = new KsGraphicsItem(nullptr, &scene);
  // Top-level items are listed topmost first, so high, created later, comes before low until low's
  // z value of 2 puts it on top.
  EXPECT_EQ(scene.topLevelItems(), (Items {high, low}));
  low->setZValue(2);
  EXPECT_EQ(scene.topLevelItems(), (Items {low, high}));
}

// Each setFocusProxy call that would point at the item itself, into another scene, or into a loop
// of two or three items leaves the proxy null.
TEST(KsGraphicsItemTest, FocusProxiesAreRefusedWhenTheyWouldNotWork) {
  scene_testing::OwningScene scene;
  scene_testing::OwningScene other;
  auto* item = new KsGraphicsItem(nullptr, &scene);
  auto* proxy = new KsGraphicsItem(nullptr, &scene);
  auto* elsewhere = new KsGraphicsItem(nullptr, &other);
  item->setFocusProxy(item);
  EXPECT_EQ(item->focusProxy(), nullptr) << "itself";
  item->setFocusProxy(elsewhere);
  EXPECT_EQ(item->focusProxy(), nullptr) << "another scene";
  proxy->setFocusProxy(item);
  item->setFocusProxy(proxy);
  EXPECT_EQ(item->focusProxy(), nullptr) << "a proxy whose own proxy is the item";
  auto* third = new KsGraphicsItem(nullptr, &scene);
  third->setFocusProxy(proxy);
  item->setFocusProxy(third);
  EXPECT_EQ(item->focusProxy(), nullptr) << "a longer loop";
  // Deleting a proxy clears the proxy of any item that used it.
  delete proxy;
  EXPECT_EQ(third->focusProxy(), nullptr) << "a destroyed proxy is forgotten";
}

// The child sits at (5, 5) with size 10. The grandchild sits at -20 relative to the child, which
// is x -15 in the parent's terms. Together they span x -15..15 and y 5..15.
TEST(KsGraphicsItemTest, AnItemOutsideASceneMovesAndResizesFreely) {
  KsGraphicsItem parent;
  auto* child = new KsGraphicsItem(&parent);
  child->setGeometry(5, 5, 10, 10);
  auto* grandchild = new KsGraphicsItem(child);
  grandchild->setGeometry(-20, 0, 4, 4);
  EXPECT_EQ(parent.childrenBoundingRect(), KsRectF(-15, 5, 30, 10));
  parent.setPos(100, 100);
  // With the parent at (100, 100), the grandchild's scene rectangle starts at 100 + 5 - 20 = 85
  // and 100 + 5 = 105.
  EXPECT_EQ(grandchild->sceneBoundingRect(), KsRectF(85, 105, 4, 4));
  child->setPos(0, 0);
  EXPECT_EQ(grandchild->sceneBoundingRect(), KsRectF(80, 100, 4, 4)) << "a moved parent moves its subtree";
  // With the child at the origin, the span becomes x -20..10 and y 0..10.
  EXPECT_EQ(parent.childrenBoundingRect(), KsRectF(-20, 0, 30, 10));
  // The grandchild's scene origin is (80, 100), so (81, 101) maps to (1, 1).
  EXPECT_EQ(grandchild->mapFromScene(KsPoint(81, 101)), KsPointF(1, 1));
}

TEST(KsGraphicsItemTest, TreeQueries) {
  KsGraphicsItem root;
  auto* a = new KsGraphicsItem(&root);
  auto* b = new KsGraphicsItem(&root);
  auto* a1 = new KsGraphicsItem(a);
  auto* b1 = new KsGraphicsItem(b);
  // An item counts as a common ancestor of its own descendant. Items with no shared root give
  // null.
  EXPECT_EQ(a1->commonAncestor(b1), &root);
  EXPECT_EQ(a1->commonAncestor(a), a);
  EXPECT_EQ(a1->depth(), 2);
  EXPECT_TRUE(root.isAncestorOf(b1));
  EXPECT_FALSE(a->isAncestorOf(b1));
  // isAncestorOf is false for the item itself and for null.
  EXPECT_FALSE(a->isAncestorOf(a));
  EXPECT_FALSE(a->isAncestorOf(nullptr));
  KsGraphicsItem stranger;
  EXPECT_EQ(a1->commonAncestor(&stranger), nullptr);
  root.setObjectName("root");
  a->setObjectName("a");
  a1->setObjectName("leaf");
  // The path joins object names from the top down with dots.
  EXPECT_EQ(a1->itemPath(), KsString("root.a.leaf"));
  EXPECT_EQ(KsGraphicsItem::findById(a1->sequenceNumber()), a1);
  const int id = b1->sequenceNumber();
  delete b1;
  // Once an item is deleted, lookup by its sequence number finds nothing.
  EXPECT_EQ(KsGraphicsItem::findById(id), nullptr);
}

TEST(KsGraphicsItemTest, VisibilityUpToAnAncestor) {
  KsGraphicsItem root;
  auto* middle = new KsGraphicsItem(&root);
  auto* leaf = new KsGraphicsItem(middle);
  root.hide();
  // Visibility is judged only up to the given ancestor, so the hidden root above middle does not
  // count. With null, every ancestor counts.
  EXPECT_TRUE(leaf->isVisibleTo(middle));
  EXPECT_FALSE(leaf->isVisibleTo(nullptr));
  middle->hide();
  EXPECT_FALSE(leaf->isVisibleTo(middle));
}

TEST(KsGraphicsItemTest, OpacityIsATypedPropertyOfEveryItem) {
  KsGraphicsItem item;
  // Opacity is reachable by property name. An int variant is converted and stored as a double, as
  // exactDouble shows.
  item.setProperty("opacity", KsVariant(0.25));
  EXPECT_EQ(item.opacity(), 0.25);
  item.setProperty("opacity", KsVariant(1));
  EXPECT_EQ(item.opacity(), 1.0) << "an int variant through toDouble";
  EXPECT_EQ(item.property("opacity").exactDouble(), 1.0);
  EXPECT_TRUE(item.hasProperty("opacity"));
  EXPECT_FALSE(item.hasProperty("colour"));
  EXPECT_TRUE(item.property("colour").isNull());
  // A name with no built-in property is added to the item on first set.
  item.setProperty("colour", KsVariant(7));
  EXPECT_EQ(item.property("colour").exactInt(), 7);
}

TEST(KsGraphicsItemTest, TheClipRectangleFallsBackToTheRectangle) {
  KsGraphicsItem item;
  item.setRect(KsRectF(0, 0, 50, 50));
  EXPECT_EQ(item.clipRect(), KsRectF(0, 0, 50, 50));
  item.setClipRect(KsRectF(5, 5, 10, 0));
  // A clip rectangle with zero height is ignored, and the item's rectangle is used instead.
  EXPECT_EQ(item.clipRect(), KsRectF(0, 0, 50, 50)) << "a zero height does not clip";
  item.setClipRect(KsRectF(5, 5, 10, 10));
  EXPECT_EQ(item.clipRect(), KsRectF(5, 5, 10, 10));
}

TEST(KsGraphicsItemTest, TheHandlerFollowsTheItemsEnabledState) {
  KsGraphicsItem item;
  auto* handler = new KsItemEventHandler();
  item.setEnabled(false);
  // Installing the handler binds it to the item and copies the item's enabled state. Later enable
  // changes follow.
  item.setEventHandler(handler);
  EXPECT_EQ(handler->item(), &item);
  EXPECT_FALSE(handler->isEnabled());
  item.setEnabled(true);
  EXPECT_TRUE(handler->isEnabled());
  const KsGuardedPtr first(handler);
  // The item owns its handler: replacing it deletes the old one.
  item.setEventHandler(new KsItemEventHandler());
  EXPECT_EQ(first.get(), nullptr) << "a replaced handler is deleted";
}

TEST(KsGraphicsItemTest, AttachedAnimationsAreStoppedAndDetachedWithTheItem) {
  IdleAnimation animation;
  auto* item = new KsGraphicsItem();
  animation.setTargetItem(item);
  EXPECT_EQ(animation.targetItem(), item);
  EXPECT_EQ(item->animations().size(), 1u);
  // Deleting the item while the animation runs stops the animation and clears its target.
  animation.start();
  delete item;
  EXPECT_EQ(animation.targetItem(), nullptr);
  EXPECT_EQ(animation.state(), KsAbstractAnimation::Stopped);

  // The survivor outlives the animation, whose destruction removes it from the item's list.
  KsGraphicsItem survivor;
  {
    IdleAnimation shortLived;
    shortLived.setTargetItem(&survivor);
  }
  EXPECT_TRUE(survivor.animations().empty()) << "a destroyed animation leaves its item";
}
