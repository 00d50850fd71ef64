/*
 * Tests KsGraphicsScene membership, ownership, repaint batching, mouse grabs, focus and the
 * itemsAt cache. RecordingSceneListener logs each notification as a (kind, item) pair, so tests
 * can compare the exact sequence of scene events. FocusableItem builds an item that takes Tab and
 * click focus and whose handler appends "name in/out reason" to a shared log, which the focus
 * tests compare entry by entry. Several repaint tests flush first and then create a view, so that
 * view's pending dirty rectangle reflects only the later invalidations.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KsGuardedPtr.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "support/SceneTesting.h"
#include "scene/KsGraphicsView.h"
#include "scene/KsItemEventHandler.h"
#include "scene/KsSceneListener.h"
#include "support/MessagePump.h"

namespace {

using Items = std::vector<KsGraphicsItem*>;

class RecordingSceneListener : public KsSceneListener {
 public:
  // -1 and -2 mark attach and detach apart from the change kinds, which run from 0 to 5 in these
  // tests.
  void attached(KsGraphicsScene*) override { log.emplace_back(-1, nullptr); }
  void detached(KsGraphicsScene*) override { log.emplace_back(-2, nullptr); }
  void sceneChanged(int kind, KsGraphicsScene*, KsGraphicsItem* item) override { log.emplace_back(kind, item); }

  std::vector<std::pair<int, KsGraphicsItem*>> log;
};

// A focusable item whose handler notes the focus events it gets, with their reasons.
KsGraphicsItem* FocusableItem(KsGraphicsScene* scene, std::vector<std::string>* log, const std::string& name) {
  auto* item = new KsGraphicsItem();
  item->setFlag(KsGraphicsItem::Focusable);
  item->setFocusPolicy(KsGraphicsItem::TabFocus | KsGraphicsItem::ClickFocus);
  auto* handler = new KsItemEventHandler();
  // The cast assumes that every focus-in or focus-out event delivered here is a KsFocusEvent.
  handler->connect(KsFocusInEvent::staticClassRecord(), [log, name](KsGraphicsItem*, KsEvent* event) {
    log->push_back(name + " in " + std::to_string(static_cast<KsFocusEvent*>(event)->reason()));
  });
  handler->connect(KsFocusOutEvent::staticClassRecord(), [log, name](KsGraphicsItem*, KsEvent* event) {
    log->push_back(name + " out " + std::to_string(static_cast<KsFocusEvent*>(event)->reason()));
  });
  item->setEventHandler(handler);
  // Focusable when added: the first such item heads the Tab chain.
  scene->addItem(item);
  return item;
}

}  // namespace

TEST(KsGraphicsSceneTest, AddingAnItemAddsItsSubtreeAndRemovingItKeepsTheTreeWhole) {
  scene_testing::OwningScene scene;
  RecordingSceneListener listener;
  scene.addListener(&listener);
  KsGraphicsItem root;
  auto* child = new KsGraphicsItem(&root);
  scene.addItem(&root);
  EXPECT_EQ(child->scene(), &scene);
  EXPECT_EQ(scene.topLevelItems(), (Items {&root}));
  using Log = std::vector<std::pair<int, KsGraphicsItem*>>;
  // Adding the root notifies the attach first, then root with kinds 0, 4 and 1, then the child
  // with 0 and 1. Only the root gets kind 4.
  EXPECT_EQ(listener.log, (Log {{-1, nullptr}, {0, &root}, {4, &root}, {1, &root}, {0, child}, {1, child}}));

  listener.log.clear();
  scene.removeItem(&root);
  EXPECT_EQ(child->scene(), nullptr);
  EXPECT_EQ(child->parentItem(), &root) << "the child stays with its parent";
  EXPECT_TRUE(scene.items(KsGraphicsSceneIndex::Descending).empty());
  // Each item gets kinds 2 and 3, parent before child; kind 5 follows for the root alone.
  EXPECT_EQ(listener.log, (Log {{2, &root}, {3, &root}, {2, child}, {3, child}, {5, &root}}));
  scene.removeListener(&listener);
  // Removing the listener calls its detached hook, which logs -2.
  EXPECT_EQ(listener.log.back(), std::make_pair(-2, static_cast<KsGraphicsItem*>(nullptr)));
}

TEST(KsGraphicsSceneTest, ReparentingAcrossScenesMovesTheSubtree) {
  scene_testing::OwningScene first;
  scene_testing::OwningScene second;
  auto* item = new KsGraphicsItem(nullptr, &first);
  auto* child = new KsGraphicsItem(item);
  auto* target = new KsGraphicsItem(nullptr, &second);
  // Reparenting under an item in another scene moves the whole subtree, leaving the first scene
  // with no top-level items.
  item->setParentItem(target);
  EXPECT_EQ(child->scene(), &second);
  EXPECT_TRUE(first.topLevelItems().empty());
  EXPECT_EQ(second.topLevelItems(), (Items {target}));
  EXPECT_EQ(second.items(KsGraphicsSceneIndex::Descending), (Items {child, item, target}));
  item->setParentItem(nullptr);
  EXPECT_EQ(second.topLevelItems(), (Items {item, target})) << "a parentless item is a top-level item";
}

TEST(KsGraphicsSceneTest, ADestroyedSceneDeletesTheItemsItOwnsAndLeavesOthersWhole) {
  auto owning = std::make_unique<KsGraphicsScene>();
  // Only a scene set to own its items deletes them; the guarded pointer going null shows the item
  // was destroyed.
  owning->setOwnsItems(true);
  const KsGuardedPtr owned(new KsGraphicsItem(nullptr, owning.get()));
  owning.reset();
  EXPECT_EQ(owned.get(), nullptr);

  auto scene = std::make_unique<KsGraphicsScene>();
  KsGraphicsItem root;
  auto* child = new KsGraphicsItem(&root);
  scene->addItem(&root);
  // This scene does not own its items, so destroying it detaches the root and leaves the root and
  // child linked.
  scene.reset();
  EXPECT_EQ(root.scene(), nullptr);
  EXPECT_EQ(child->parentItem(), &root);
  EXPECT_EQ(root.children(), (Items {child}));
}

TEST(KsGraphicsSceneTest, AnInvalidationCoveringTheSceneFlushesAsTheSceneRectangleAlone) {
  scene_testing::OwningScene scene;
  auto* item = new KsGraphicsItem(nullptr, &scene);
  item->setGeometry(10, 10, 50, 20);
  scene.flush();

  KsGraphicsView fresh(&scene);
  // The item spans (10,10) to (60,30). The second invalidation covers that whole area, so the
  // flush sends the first rectangle joined with the scene rectangle and drops the third one at
  // (300,300).
  scene.invalidate(KsRectF(200, 200, 5, 5));
  scene.invalidate(KsRectF(0, 0, 100, 100));
  scene.invalidate(KsRectF(300, 300, 5, 5));
  EXPECT_TRUE(scene.isUpdatePending());
  scene.flush();
  EXPECT_FALSE(scene.isUpdatePending());
  EXPECT_EQ(fresh.pendingDirtyRect(), KsRect::fromEdges(10, 10, 204, 204))
      << "the first rectangle and the scene rectangle, nothing after the full repaint";
}

TEST(KsGraphicsSceneTest, AnEmptyInvalidationStartsNoTimer) {
  scene_testing::OwningScene scene;
  // A zero-width rectangle schedules nothing; one of 1×1 does.
  scene.invalidate(KsRectF(5, 5, 0, 10));
  EXPECT_FALSE(scene.isUpdatePending());
  scene.invalidate(KsRectF(5, 5, 1, 1));
  EXPECT_TRUE(scene.isUpdatePending());
}

TEST(KsGraphicsSceneTest, ADirtyItemReachesTheViewWithinTheUpdateInterval) {
  scene_testing::OwningScene scene;
  KsGraphicsView view(&scene);
  auto* item = new KsGraphicsItem(nullptr, &scene);
  item->setGeometry(10, 20, 30, 40);
  // Pumps real messages until the scene's pending update fires, giving up at 5000.
  ASSERT_TRUE(engine_testing::PumpMessagesUntil([&] { return !scene.isUpdatePending(); }, 5000));
  EXPECT_EQ(view.pendingDirtyRect(), KsRect(10, 20, 30, 40));
}

TEST(KsGraphicsSceneTest, UngrabbingAnItemInTheMiddleUngrabsEveryItemAboveIt) {
  scene_testing::OwningScene scene;
  Items grabbed;
  for (int i = 0; i < 3; ++i) {
    grabbed.push_back(new KsGraphicsItem(nullptr, &scene));
    scene.grabMouse(grabbed.back(), false);
  }
  EXPECT_EQ(scene.mouseGrabberItem(), grabbed[2]);
  // Ungrabbing grabbed[1] also pops grabbed[2], which was above it on the grab stack.
  scene.ungrabMouse(grabbed[1]);
  EXPECT_EQ(scene.mouseGrabberItem(), grabbed[0]);
  scene.ungrabMouse(grabbed[2]);
  EXPECT_EQ(scene.mouseGrabberItem(), grabbed[0]) << "an item no longer grabbed is ignored";
}

TEST(KsGraphicsSceneTest, AnImplicitGrabGivesWayToTheNextGrab) {
  scene_testing::OwningScene scene;
  auto* first = new KsGraphicsItem(nullptr, &scene);
  auto* second = new KsGraphicsItem(nullptr, &scene);
  scene.grabMouse(first, true);
  // A second implicit grab displaces the first, so ungrabbing it leaves no grabber at all.
  scene.grabMouse(second, true);
  scene.ungrabMouse(second);
  EXPECT_EQ(scene.mouseGrabberItem(), nullptr) << "the implicit grab of the first went";
  scene.grabMouse(first, true);
  // An explicit grab on top of an implicit one survives releaseImplicitGrab.
  scene.grabMouse(first, false);
  scene.releaseImplicitGrab();
  EXPECT_EQ(scene.mouseGrabberItem(), first) << "grabbed again explicitly, it stays";
  delete first;
  EXPECT_EQ(scene.mouseGrabberItem(), nullptr);
}

TEST(KsGraphicsSceneTest, FocusMovesWithItsReasonsAndFollowsProxies) {
  scene_testing::OwningScene scene;
  std::vector<std::string> log;
  auto* a = FocusableItem(&scene, &log, "a");
  auto* b = FocusableItem(&scene, &log, "b");
  auto* plain = new KsGraphicsItem(nullptr, &scene);
  plain->setFocusProxy(b);
  scene.setFocusItem(a, 0);
  // The focus passes to plain's proxy b with reason 7, so the log gets "a out 7" and then "b in
  // 7".
  scene.setFocusItem(plain, 7);
  EXPECT_EQ(scene.focusItem(), b);
  EXPECT_TRUE(plain->hasFocus()) << "through its proxy";
  EXPECT_FALSE(a->hasFocus());
  b->hide();
  // b already holds the focus, so asking again while it is hidden sends no events.
  scene.setFocusItem(b, 1);
  EXPECT_EQ(scene.focusItem(), b) << "already the focus item";
  b->show();
  scene.setFocusItem(plain, 0);
  b->setEnabled(false);
  // a gains the focus without a "b out" entry, because disabled b's handler takes nothing.
  scene.setFocusItem(a, 0);
  scene.setFocusItem(b, 0);
  EXPECT_EQ(scene.focusItem(), nullptr) << "a disabled item cannot take the focus";
  // A disabled item's handler takes nothing, its focus-out included.
  EXPECT_EQ(log, (std::vector<std::string> {"a in 0", "a out 7", "b in 7", "a in 0", "a out 0"}));
}

TEST(KsGraphicsSceneTest, TabWithoutAFocusItemGivesTheFocusBackToTheLastOne) {
  scene_testing::OwningScene scene;
  std::vector<std::string> log;
  auto* a = FocusableItem(&scene, &log, "a");
  auto* b = FocusableItem(&scene, &log, "b");
  EXPECT_EQ(scene.roleItem(KsGraphicsScene::TabChainHead), a);
  // The head a takes the focus with reason 1, as its log entry shows.
  EXPECT_TRUE(scene.focusNextPrevChild(true)) << "the head takes the focus";
  scene.setFocusItem(b, 0);
  // Window focus-out clears the focus item but remembers b, logging "b out 7".
  scene.windowFocusOut();
  EXPECT_EQ(scene.focusItem(), nullptr);
  EXPECT_TRUE(scene.focusNextPrevChild(true));
  EXPECT_EQ(scene.focusItem(), b);
  EXPECT_FALSE(scene.focusNextPrevChild(true)) << "an item's Tab chain is the item itself";
  scene.windowFocusOut();
  // Window focus-in returns the focus to b with the reason passed in.
  scene.windowFocusIn(7);
  EXPECT_EQ(scene.focusItem(), b);
  EXPECT_EQ(log, (std::vector<std::string> {"a in 1", "a out 0", "b in 0", "b out 7", "b in 1", "b out 7", "b in 7"}));
}

TEST(KsGraphicsSceneTest, ItemsAtIsCachedUntilAnItemChanges) {
  scene_testing::OwningScene scene;
  auto* item = new KsGraphicsItem(nullptr, &scene);
  item->setGeometry(0, 0, 10, 10);
  EXPECT_EQ(scene.itemsAt(KsPoint(5, 5)), (Items {item}));
  // Moving, adding and deleting items each refresh the itemsAt result, as the checks below show.
  item->setPos(50, 50);
  EXPECT_TRUE(scene.itemsAt(KsPoint(5, 5)).empty());
  auto* other = new KsGraphicsItem(nullptr, &scene);
  other->setGeometry(0, 0, 10, 10);
  EXPECT_EQ(scene.itemsAt(KsPoint(5, 5)), (Items {other}));
  delete other;
  EXPECT_TRUE(scene.itemsAt(KsPoint(5, 5)).empty());
}

TEST(KsGraphicsSceneTest, ARemovedItemHoldsNoRoleAndIsRepainted) {
  scene_testing::OwningScene scene;
  std::vector<std::string> log;
  auto* item = FocusableItem(&scene, &log, "a");
  item->setGeometry(0, 0, 10, 10);
  scene.setFocusItem(item, 0);
  scene.setRoleItem(KsGraphicsScene::PressedItem, item);
  scene.grabMouse(item, false);
  scene.flush();
  KsGraphicsView fresh(&scene);
  // Removal clears the focus, the pressed role and the grab. The next flush repaints the item's
  // old area, (0,0,10,10).
  scene.removeItem(item);
  EXPECT_EQ(scene.focusItem(), nullptr);
  EXPECT_FALSE(scene.hasFocus());
  EXPECT_EQ(scene.roleItem(KsGraphicsScene::PressedItem), nullptr);
  EXPECT_EQ(scene.mouseGrabberItem(), nullptr);
  scene.flush();
  EXPECT_EQ(fresh.pendingDirtyRect(), KsRect(0, 0, 10, 10));
  // After removal the scene no longer holds the item, so the test deletes it.
  delete item;
}
