/*
 * Keeps every added item in a plain vector and answers each query with a copy sorted by stacking
 * order. Rectangle estimates ignore the rectangle and return that copy whole.
 */
#include "scene/KsGraphicsSceneLinearIndex.h"

#include <algorithm>

#include "scene/KsGraphicsItem.h"

const ClassRecord* KsGraphicsSceneLinearIndex::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsGraphicsSceneLinearIndex", ksTypeId("SLIX"), nullptr,
                      KsGraphicsSceneIndex::staticClassRecord(), sizeof(KsGraphicsSceneLinearIndex));
  return record;
}

const ClassRecord* KsGraphicsSceneLinearIndex::classRecord() const { return staticClassRecord(); }

std::vector<KsGraphicsItem*> KsGraphicsSceneLinearIndex::items(int order) const {
  std::vector<KsGraphicsItem*> sorted = m_items;
  if (order == Ascending) {
    // The sort is stable, so items that stacksBelow leaves unordered keep the order in which they
    // were added.
    std::stable_sort(sorted.begin(), sorted.end(), &KsGraphicsItem::stacksBelow);
  } else {
    // Swapping the arguments, rather than reversing the ascending result, keeps tied items in
    // insertion order in the descending list too.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const KsGraphicsItem* a, const KsGraphicsItem* b) { return KsGraphicsItem::stacksBelow(b, a); });
  }
  return sorted;
}

std::vector<KsGraphicsItem*> KsGraphicsSceneLinearIndex::estimateItems(const KsRectF&, int order) const {
  return items(order);
}

// Nothing stops the same item being added twice; removeItem then erases every copy at once.
void KsGraphicsSceneLinearIndex::addItem(KsGraphicsItem* item) { m_items.push_back(item); }

void KsGraphicsSceneLinearIndex::removeItem(KsGraphicsItem* item) {
  m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
}
