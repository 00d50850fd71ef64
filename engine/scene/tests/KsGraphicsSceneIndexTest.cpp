/*
 * Tests the scene index's point and rectangle queries, first on fixed scenes and then against a
 * brute-force reference. PointQuery asks the index for items under a point in intersect mode.
 * NaiveWalk builds the expected answer: it scans every scene item, keeps those that are visible,
 * pass the query test and have no failing clipping ancestor, then sorts them with stacksBelow.
 * Names turns a result into sequence numbers, so a failed comparison prints two readable lists.
 * The random test changes each tree between queries and requires the index to agree with the walk
 * after every change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "support/SceneTesting.h"
#include "scene/KsGraphicsSceneIndex.h"

namespace {

using Items = std::vector<KsGraphicsItem*>;
constexpr int kDescending = KsGraphicsSceneIndex::Descending;
constexpr int kAscending = KsGraphicsSceneIndex::Ascending;
constexpr int kContains = KsGraphicsSceneIndex::ContainsItemShape;
constexpr int kIntersects = KsGraphicsSceneIndex::IntersectsItemShape;

// The default order is descending, so the topmost item comes first.
Items PointQuery(KsGraphicsScene& scene, double x, double y, int order = kDescending) {
  return scene.index()->items(KsPointF(x, y), kIntersects, order);
}

// What a query must return, worked out item by item: every item passes its own test, is visible up
// to its root, and has no clipping ancestor that fails the test; sorted by the stacking order.
class NaiveWalk {
 public:
  using Test = std::function<bool(const KsGraphicsItem*)>;

  static Items run(KsGraphicsScene& scene, const Test& test, int order) {
    Items hits;
    for (KsGraphicsItem* item : scene.items(kAscending)) {
      // Dropping hidden items first means an item inside the point or rectangle is still no hit
      // when it or any ancestor is hidden.
      if (!item->isVisibleTo(nullptr) || !test(item)) continue;
      bool clipped = false;
      // Every ancestor is checked, not only the parent, and only clipping ancestors count. For
      // example, with a clipping parent at (0,0,50,50) and a child at (40,40,40,40), the point
      // (70,70) fails the parent, so the child is dropped.
      for (const KsGraphicsItem* up = item->parentItem(); up != nullptr && !clipped; up = up->parentItem()) {
        clipped = up->hasFlag(KsGraphicsItem::ClipsChildrenToShape) && !test(up);
      }
      if (!clipped) hits.push_back(item);
    }
    // stacksBelow serves as the less-than; for descending order its arguments are swapped, so the
    // topmost item sorts first.
    std::sort(hits.begin(), hits.end(), [order](const KsGraphicsItem* a, const KsGraphicsItem* b) {
      return order == kAscending ? KsGraphicsItem::stacksBelow(a, b) : KsGraphicsItem::stacksBelow(b, a);
    });
    return hits;
  }

  static Test point(double x, double y) {
    return [x, y](const KsGraphicsItem* item) {
      const KsRectF area = item->sceneBoundingRect();
      // Both edges are inclusive. An item at (10,20,30,40) spans x 10..40 and y 20..60, so (40,60)
      // hits and (40.001,30) misses. An item whose scene rectangle is null never hits.
      return !area.isNull() && x >= area.x && x <= area.right() && y >= area.y && y <= area.bottom();
    };
  }

  static Test rect(const KsRectF& query, int mode) {
    return [query, mode](const KsGraphicsItem* item) {
      if (mode == kIntersects) return query.intersects(item->sceneBoundingRect());
      // The equality check uses the item's local rectangle, while containment uses its scene
      // rectangle. An item moved away from the origin is therefore found by a query equal to its
      // scene rectangle.
      return query != item->boundingRect() && query.contains(item->sceneBoundingRect());
    };
  }
};

std::string Names(const Items& items) {
  std::string names;
  // Sequence numbers compare items by identity but still print readably when an assertion fails.
  for (const KsGraphicsItem* item : items) names += std::to_string(item->sequenceNumber()) + " ";
  return names;
}

}  // namespace

TEST(KsGraphicsSceneIndexTest, APointOnTheRightOrBottomEdgeHitsTheItem) {
  scene_testing::OwningScene scene;
  auto* item = new KsGraphicsItem(nullptr, &scene);
  item->setGeometry(10, 20, 30, 40);
  // The item spans x 10..40 and y 20..60. The first four points lie on its corners or edges, and
  // the last three lie just outside the right, bottom and left edges.
  const struct {
    double x, y;
    bool hit;
  } cases[] = {{10, 20, true}, {40, 60, true}, {40, 30, true}, {25, 60, true},
               {40.001, 30, false}, {25, 60.5, false}, {9.5, 30, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(PointQuery(scene, c.x, c.y).size(), c.hit ? 1u : 0u) << c.x << ", " << c.y;
  }
}

TEST(KsGraphicsSceneIndexTest, AHiddenParentHidesItsVisibleChildren) {
  scene_testing::OwningScene scene;
  auto* parent = new KsGraphicsItem(nullptr, &scene);
  parent->setGeometry(0, 0, 100, 100);
  auto* child = new KsGraphicsItem(parent);
  child->setGeometry(10, 10, 10, 10);
  // Hiding the parent must hide the child in both point and rectangle queries, though the child
  // was never hidden itself.
  parent->hide();
  EXPECT_TRUE(PointQuery(scene, 15, 15).empty());
  EXPECT_TRUE(scene.index()->items(KsRectF(0, 0, 200, 200), kIntersects, kDescending).empty());
  parent->show();
  EXPECT_EQ(PointQuery(scene, 15, 15), (Items {child, parent}));
}

TEST(KsGraphicsSceneIndexTest, AChildOutsideAClippingParentIsNotFoundOutsideIt) {
  scene_testing::OwningScene scene;
  auto* parent = new KsGraphicsItem(nullptr, &scene);
  parent->setGeometry(0, 0, 50, 50);
  auto* child = new KsGraphicsItem(parent);
  child->setGeometry(40, 40, 40, 40);
  // Here only the child covers (70,70), because the parent ends at 50.
  EXPECT_EQ(PointQuery(scene, 70, 70), (Items {child})) << "without clipping the child sticks out";
  parent->setFlag(KsGraphicsItem::ClipsChildrenToShape);
  EXPECT_TRUE(PointQuery(scene, 70, 70).empty());
  EXPECT_EQ(PointQuery(scene, 45, 45), (Items {child, parent}));
}

// Three equal-z top-level items overlap. The parent's two children must stack above the parent but
// below the later top-level items.
TEST(KsGraphicsSceneIndexTest, EqualZItemsComeInReverseInsertionOrderTopmostFirst) {
  scene_testing::OwningScene scene;
  Items made;
  for (int i = 0; i < 3; ++i) {
    made.push_back(new KsGraphicsItem(nullptr, &scene));
    made.back()->setGeometry(0, 0, 10, 10);
  }
  auto* parent = made[0];
  auto* first = new KsGraphicsItem(parent);
  auto* second = new KsGraphicsItem(parent);
  first->setGeometry(0, 0, 5, 5);
  second->setGeometry(0, 0, 5, 5);
  // Later siblings lie higher, and a subtree stays together. The result runs made[2], made[1],
  // then the parent's children in reverse order, then the parent.
  EXPECT_EQ(PointQuery(scene, 1, 1), (Items {made[2], made[1], second, first, parent}));
  EXPECT_EQ(PointQuery(scene, 1, 1, kAscending), (Items {parent, first, second, made[1], made[2]}));
  // Raising first's z reorders it only among its siblings; it still stays below made[1].
  first->setZValue(1);
  EXPECT_EQ(PointQuery(scene, 1, 1), (Items {made[2], made[1], first, second, parent}));
}

TEST(KsGraphicsSceneIndexTest, ContainModeSkipsAnItemWhoseOwnRectangleIsTheQuery) {
  scene_testing::OwningScene scene;
  auto* item = new KsGraphicsItem(nullptr, &scene);
  item->setRect(KsRectF(0, 0, 30, 30));
  auto* moved = new KsGraphicsItem(nullptr, &scene);
  moved->setGeometry(100, 0, 30, 30);
  // The query equals the item's own rectangle, so contain mode skips it. A query one unit larger
  // on each side, as in the next check, finds it.
  EXPECT_TRUE(scene.index()->items(KsRectF(0, 0, 30, 30), kContains, kDescending).empty());
  EXPECT_EQ(scene.index()->items(KsRectF(-1, -1, 32, 32), kContains, kDescending), (Items {item}));
  // The moved item's local rectangle is (0, 0, 30, 30) too, though it lies elsewhere.
  EXPECT_EQ(scene.index()->items(KsRectF(100, 0, 30, 30), kContains, kDescending), (Items {moved}));
  // Intersect mode has no such exclusion.
  EXPECT_EQ(scene.index()->items(KsRectF(0, 0, 30, 30), kIntersects, kDescending), (Items {item}));
}

TEST(KsGraphicsSceneIndexTest, TopLevelItemsAreEstimatedInStackingOrder) {
  scene_testing::OwningScene scene;
  auto* low = new KsGraphicsItem(nullptr, &scene);
  auto* high = new KsGraphicsItem(nullptr, &scene);
  auto* child = new KsGraphicsItem(low);
  // With a default-constructed rectangle, both top-level items are returned but the child is not.
  EXPECT_EQ(scene.index()->estimateTopLevelItems(KsRectF(), kDescending), (Items {high, low}));
  low->setZValue(1);
  EXPECT_EQ(scene.index()->estimateTopLevelItems(KsRectF(), kDescending), (Items {low, high}));
  EXPECT_EQ(scene.index()->estimateTopLevelItems(KsRectF(), kAscending), (Items {high, low}));
  // The child stacks directly above low, and after low's raise that puts it above high too.
  EXPECT_EQ(scene.items(kDescending), (Items {child, low, high}));
}

// Random trees with random changes between queries; every query equals the item-by-item walk.
TEST(KsGraphicsSceneIndexTest, RandomTreesAnswerAsTheItemByItemWalk) {
  // A fixed seed makes every run identical, so the tree and round in a failure message point to a
  // reproducible case.
  std::mt19937 random(20261216);
  const auto number = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // Coordinates run from -20 to 123.75 in quarter steps, so edges often coincide with other items'
  // edges.
  const auto coordinate = [&] { return number(-20, 120) + number(0, 3) * 0.25; };
  // One extent in five is zero, which makes empty rectangles. The rest run from 1 to 60.5 in half
  // steps.
  const auto extent = [&] { return number(0, 4) == 0 ? 0.0 : number(1, 60) + number(0, 1) * 0.5; };
  // Pick needs a non-empty list, and every caller checks for that first.
  const auto Pick = [&](const Items& items) { return static_cast<std::size_t>(number(0, static_cast<int>(items.size()) - 1)); };
  int queries = 0;

  for (int tree = 0; tree < 1000; ++tree) {
    auto scene = std::make_unique<scene_testing::OwningScene>();
    Items inScene;
    std::vector<std::unique_ptr<KsGraphicsItem>> outside;
    const int count = number(1, 24);
    for (int i = 0; i < count; ++i) {
      // The first item is always top-level; after that, about one in four is.
      KsGraphicsItem* parent = inScene.empty() || number(0, 3) == 0 ? nullptr : inScene[Pick(inScene)];
      // Only top-level items are handed the scene; children join it through their parent.
      auto* item = new KsGraphicsItem(parent, parent == nullptr ? scene.get() : nullptr);
      item->setGeometry(coordinate(), coordinate(), extent(), extent());
      item->setZValue(number(-2, 4) * 0.5);
      if (number(0, 5) == 0) item->hide();
      if (number(0, 4) == 0) item->setFlag(KsGraphicsItem::ClipsChildrenToShape);
      inScene.push_back(item);
    }

    for (int round = 0; round < 4; ++round) {
      for (int query = 0; query < 8; ++query) {
        double x = coordinate();
        double y = coordinate();
        // Even-numbered queries aim at an item's edge, corner or left/right midpoint, where the
        // inclusive bounds matter.
        if (query % 2 == 0 && !inScene.empty()) {
          // On an item's edges or corners.
          const KsRectF area = inScene[Pick(inScene)]->sceneBoundingRect();
          x = number(0, 1) == 0 ? area.x : area.right();
          y = number(0, 2) == 0 ? area.y : (number(0, 1) == 0 ? area.bottom() : area.y + area.height / 2);
        }
        const int order = number(0, 1);
        ASSERT_EQ(Names(PointQuery(*scene, x, y, order)), Names(NaiveWalk::run(*scene, NaiveWalk::point(x, y), order)))
            << "tree " << tree << " round " << round << " point " << x << ", " << y;
        ++queries;
      }
      for (int query = 0; query < 4; ++query) {
        // Widths and heights include zero, so empty query rectangles are tested too.
        const KsRectF rect(coordinate(), coordinate(), number(0, 80), number(0, 80));
        const int mode = query % 2 == 0 ? kIntersects : kContains;
        const int order = number(0, 1);
        ASSERT_EQ(Names(scene->index()->items(rect, mode, order)),
                  Names(NaiveWalk::run(*scene, NaiveWalk::rect(rect, mode), order)))
            << "tree " << tree << " round " << round << " mode " << mode;
        ++queries;
      }

      // Changes stop once the scene is empty, because Pick cannot choose from an empty list.
      for (int change = 0; change < 6 && !inScene.empty(); ++change) {
        KsGraphicsItem* item = inScene[Pick(inScene)];
        switch (number(0, 7)) {
          case 0: item->setPos(coordinate(), coordinate()); break;
          case 1: item->setZValue(number(-2, 4) * 0.5); break;
          case 2: item->setVisible(!item->isVisible()); break;
          case 3: item->resize(extent(), extent()); break;
          case 4:
            item->setFlag(KsGraphicsItem::ClipsChildrenToShape, !item->hasFlag(KsGraphicsItem::ClipsChildrenToShape));
            break;
          case 5: {
            KsGraphicsItem* parent = number(0, 3) == 0 ? nullptr : inScene[Pick(inScene)];
            // Making an item its own parent, or a child of its own descendant, would form a cycle,
            // so such picks are skipped.
            if (parent != item && !item->isAncestorOf(parent)) item->setParentItem(parent);
            break;
          }
          case 6: {
            // Leaves the scene with its subtree, which stays whole.
            scene->removeItem(item);
            // Removal takes the whole subtree, so every tracked item whose scene became null is
            // dropped. The outside list then owns the removed root and frees it with the tree.
            inScene.erase(std::remove_if(inScene.begin(), inScene.end(),
                                         [item](KsGraphicsItem* other) { return other->scene() == nullptr; }),
                          inScene.end());
            outside.emplace_back(item);
            break;
          }
          default: {
            // Deleting an item also removes its subtree, so the tracked list is reloaded from the
            // scene.
            delete item;
            const Items remaining = scene->items(kAscending);
            inScene = remaining;
            break;
          }
        }
      }
    }
    // Confirms the tracked list matched the scene after the last change.
    ASSERT_EQ(scene->items(kAscending).size(), inScene.size());
  }
  // 1000 trees × 4 rounds × (8 + 4) queries = 48000. Reaching this count shows that no tree
  // stopped early.
  EXPECT_EQ(queries, 1000 * 4 * 12);
}
