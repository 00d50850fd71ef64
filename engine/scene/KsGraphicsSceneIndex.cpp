/*
 * Answers the base index's point and rectangle queries by walking the scene's top-level item
 * trees, topmost tree first, and testing each visible item with an intersector built for that one
 * query. Before an item is tested, the intersector's mayHit check is run on the area covering the
 * item's scene rectangle and its children's rectangle mapped to the scene, and a miss skips the
 * whole subtree. Children are walked from the end of the sorted child list to its start. A hit
 * item is appended only after its children, so descendants come before their parent in the
 * descending result. Ascending results are the same list reversed.
 */
#include "scene/KsGraphicsSceneIndex.h"

#include <algorithm>

#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"

namespace {

// Sums of positions taken in another order may differ in the last bits.
constexpr double kAreaTolerance = 1e-9;

// Edges included; a null rectangle holds nothing.
bool HoldsPoint(const KsRectF& rect, const KsPointF& point) { return !rect.isNull() && rect.contains(point); }

// The part of the scene where the item (at its scene rectangle) or any of its descendants may lie;
// null when all are null.
KsRectF SubtreeArea(const KsGraphicsItem* item, const KsRectF& sceneRect) {
  // A leaf covers only its own scene rectangle.
  if (item->children().empty()) return sceneRect;
  const KsRectF children = item->childrenBoundingRect();
  // childrenBoundingRect is in item coordinates, so it is mapped to the scene before being joined
  // to the item's own rectangle.
  return children.isNull() ? sceneRect : item->mapToScene(children).united(sceneRect);
}

}  // namespace

// mayHit runs on whole subtree areas before intersects runs on single items, so it must never
// reject an area holding an item that intersects would accept, or that item silently drops out of
// results.
class KsGraphicsSceneIndex::Intersector {
 public:
  virtual ~Intersector() = default;
  // The item's test; sceneRect is its scene bounding rectangle.
  virtual bool intersects(const KsGraphicsItem* item, const KsRectF& sceneRect) const = 0;
  // False when nothing that lies within the area can pass.
  virtual bool mayHit(const KsRectF& area) const = 0;
};

namespace {

class PointIntersector final : public KsGraphicsSceneIndex::Intersector {
 public:
  explicit PointIntersector(const KsPointF& point) : m_point(point) {}

  bool intersects(const KsGraphicsItem* item, const KsRectF& sceneRect) const override {
    // The scene bounding rectangle gives a cheap first rejection before any inverse mapping.
    if (!HoldsPoint(sceneRect, m_point)) return false;
    // Through a translation the point in the item is in its rectangle exactly when it is in the
    // scene rectangle.
    if (item->sceneTransform().type() <= KsTransform::TypeTranslate) return true;
    // Under rotation or scaling the scene bounding rectangle is larger than the item, so the point
    // is mapped back into item coordinates and tested against the item's own rectangle.
    return HoldsPoint(item->boundingRect(), item->mapFromScene(m_point));
  }

  bool mayHit(const KsRectF& area) const override {
    // Each side is widened by the tolerance, so a point at x = 10 still passes an area whose right
    // edge was summed to 9.9999999999.
    return !area.isNull() && m_point.x >= area.x - kAreaTolerance && m_point.x <= area.right() + kAreaTolerance &&
           m_point.y >= area.y - kAreaTolerance && m_point.y <= area.bottom() + kAreaTolerance;
  }

 private:
  KsPointF m_point;
};

class RectIntersector final : public KsGraphicsSceneIndex::Intersector {
 public:
  RectIntersector(const KsRectF& rect, int mode) : m_rect(rect), m_mode(mode) {}

  bool intersects(const KsGraphicsItem* item, const KsRectF& sceneRect) const override {
    // The intersecting modes test only the scene bounding rectangle; no item shape is consulted.
    if (m_mode == KsGraphicsSceneIndex::IntersectsItemShape ||
        m_mode == KsGraphicsSceneIndex::IntersectsItemBoundingRect) {
      return m_rect.intersects(sceneRect);
    }
    // In the containing modes the item's whole scene rectangle must lie inside the query
    // rectangle.
    return m_rect != item->boundingRect() && m_rect.contains(sceneRect);
  }

  bool mayHit(const KsRectF& area) const override {
    // This is an overlap test with the tolerance added, so areas that only touch at an edge still
    // pass.
    return !area.isNull() && m_rect.x <= area.right() + kAreaTolerance && area.x <= m_rect.right() + kAreaTolerance &&
           m_rect.y <= area.bottom() + kAreaTolerance && area.y <= m_rect.bottom() + kAreaTolerance;
  }

 private:
  KsRectF m_rect;
  int m_mode;
};

}  // namespace

const ClassRecord* KsGraphicsSceneIndex::staticClassRecord() {
  // There is no factory, because the base class has pure virtual members and cannot be created.
  static const ClassRecord* record = new ClassRecord("KsGraphicsSceneIndex", ksTypeId("GSIX"), nullptr,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsGraphicsSceneIndex));
  return record;
}

KsGraphicsSceneIndex::KsGraphicsSceneIndex(KsGraphicsScene* scene) : m_scene(scene) {}

KsGraphicsSceneIndex::~KsGraphicsSceneIndex() = default;

const ClassRecord* KsGraphicsSceneIndex::classRecord() const { return staticClassRecord(); }

std::vector<KsGraphicsItem*> KsGraphicsSceneIndex::items(const KsRectF& rect, int mode, int order) const {
  return collect(RectIntersector(rect, mode), order);
}

std::vector<KsGraphicsItem*> KsGraphicsSceneIndex::items(const KsPointF& point, int, int order) const {
  // The mode is ignored for point queries.
  return collect(PointIntersector(point), order);
}

std::vector<KsGraphicsItem*> KsGraphicsSceneIndex::estimateItems(const KsPointF& point, int order) const {
  // The 1 x 1 rectangle extends right and down from the point.
  return estimateItems(KsRectF(point.x, point.y, 1, 1), order);
}

std::vector<KsGraphicsItem*> KsGraphicsSceneIndex::estimateTopLevelItems(const KsRectF&, int order) const {
  if (m_scene == nullptr) return {};
  // The rectangle is ignored and every top-level item is returned. The copy is taken because it
  // may be reversed, and the scene's list is topmost first.
  std::vector<KsGraphicsItem*> items = m_scene->topLevelItems();
  if (order == Ascending) std::reverse(items.begin(), items.end());
  return items;
}

void KsGraphicsSceneIndex::clear() {
  // items returns a copy, so removals made through the virtual removeItem cannot disturb this
  // loop.
  for (KsGraphicsItem* item : items(Descending)) removeItem(item);
}

void KsGraphicsSceneIndex::itemDestroyed(KsGraphicsItem* item) { removeItem(item); }

void KsGraphicsSceneIndex::prepareBoundingRectChange(KsGraphicsItem*) {}

void KsGraphicsSceneIndex::itemChange(KsGraphicsItem*, int, const KsVariant&, const KsVariant&) {}

std::vector<KsGraphicsItem*> KsGraphicsSceneIndex::collect(const Intersector& intersector, int order) const {
  std::vector<KsGraphicsItem*> result;
  // Walking the topmost tree first makes the collected list topmost first; an ascending result is
  // then just the reversal.
  for (KsGraphicsItem* item : estimateTopLevelItems(KsRectF(), Descending)) collectItem(item, intersector, &result);
  if (order == Ascending) std::reverse(result.begin(), result.end());
  return result;
}

void KsGraphicsSceneIndex::collectItem(KsGraphicsItem* item, const Intersector& intersector,
                                       std::vector<KsGraphicsItem*>* result) const {
  // A hidden item hides its whole subtree, so nothing below it is reported.
  if (!item->isVisible()) return;
  const KsRectF sceneRect = item->sceneBoundingRect();
  if (!intersector.mayHit(SubtreeArea(item, sceneRect))) return;
  const bool hit = intersector.intersects(item, sceneRect);
  // A parent that clips its children and misses the query cannot have visible children that hit
  // it, so they are skipped. Children are sorted before being read.
  if (!item->children().empty() && (hit || !item->hasFlag(KsGraphicsItem::ClipsChildrenToShape))) {
    item->ensureChildrenSorted();
    const std::vector<KsGraphicsItem*>& children = item->children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) collectItem(*child, intersector, result);
  }
  if (hit) result->push_back(item);
}
