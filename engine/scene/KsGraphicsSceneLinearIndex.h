#pragma once
// The scene index the engine uses: a flat list of every item in the order they came, given whole
// as the candidates of any query.

#include "scene/KsGraphicsSceneIndex.h"

class KsGraphicsSceneLinearIndex : public KsGraphicsSceneIndex {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsGraphicsSceneLinearIndex(KsGraphicsScene* scene) : KsGraphicsSceneIndex(scene) {}
  const ClassRecord* classRecord() const override;

  // Every item, sorted by stacking order.
  std::vector<KsGraphicsItem*> items(int order) const override;
  using KsGraphicsSceneIndex::items;
  std::vector<KsGraphicsItem*> estimateItems(const KsRectF& rect, int order) const override;
  using KsGraphicsSceneIndex::estimateItems;
  void addItem(KsGraphicsItem* item) override;
  void removeItem(KsGraphicsItem* item) override;

 private:
  std::vector<KsGraphicsItem*> m_items;
};
