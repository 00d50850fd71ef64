#pragma once
// The scene's spatial questions: items at a point, items in a rectangle, the top-level items to
// paint. The base fixes the queries and the walk of the item trees; an implementation keeps the
// items and gives the candidates. Results come topmost first (descending) or bottom first
// (ascending). Owned by its scene; used on the user-interface thread.
//
// A subtree is skipped when the area of its root and all its children misses the query: the
// result is the same as testing every item of it, only faster.

#include <vector>

#include "core/KsRttiObject.h"
#include "core/KsVariant.h"
#include "scene/KsGeometry.h"

class KsGraphicsItem;
class KsGraphicsScene;

class KsGraphicsSceneIndex : public KsRttiObject {
 public:
  enum Order { Ascending = 0, Descending = 1 };
  // Modes 0 and 2: the item must lie inside the rectangle; 1 and 3: it must intersect it.
  enum Mode {
    ContainsItemShape = 0,
    IntersectsItemShape = 1,
    ContainsItemBoundingRect = 2,
    IntersectsItemBoundingRect = 3,
  };

  static const ClassRecord* staticClassRecord();

  explicit KsGraphicsSceneIndex(KsGraphicsScene* scene);
  // The virtual operations, in the engine's slot order.
  const ClassRecord* classRecord() const override;
  ~KsGraphicsSceneIndex() override;
  virtual std::vector<KsGraphicsItem*> items(const KsRectF& rect, int mode, int order) const;
  // A point hits an item whose bounding rectangle holds it, edges included.
  virtual std::vector<KsGraphicsItem*> items(const KsPointF& point, int mode, int order) const;
  virtual std::vector<KsGraphicsItem*> items(int order) const = 0;
  virtual std::vector<KsGraphicsItem*> estimateItems(const KsRectF& rect, int order) const = 0;
  // The candidates for the 1 x 1 rectangle at the point.
  virtual std::vector<KsGraphicsItem*> estimateItems(const KsPointF& point, int order) const;
  // The scene's top-level items in stacking order.
  virtual std::vector<KsGraphicsItem*> estimateTopLevelItems(const KsRectF& rect, int order) const;
  // Removes every item.
  virtual void clear();
  virtual void addItem(KsGraphicsItem* item) = 0;
  virtual void removeItem(KsGraphicsItem* item) = 0;
  // An item being destroyed leaves the index.
  virtual void itemDestroyed(KsGraphicsItem* item);
  virtual void prepareBoundingRectChange(KsGraphicsItem* item);
  virtual void itemChange(KsGraphicsItem* item, int change, const KsVariant& newValue, const KsVariant& oldValue);

  KsGraphicsScene* scene() const { return m_scene; }

  // The test of one query, made for the query's duration.
  class Intersector;

 private:

  std::vector<KsGraphicsItem*> collect(const Intersector& intersector, int order) const;
  void collectItem(KsGraphicsItem* item, const Intersector& intersector, std::vector<KsGraphicsItem*>* result) const;

  KsGraphicsScene* m_scene;  // not owned
};
