/*
 * Implements the shared test helpers: the recording item, the colour item, the recording listener,
 * and the GDI+ start for painting tests.
 */
#include "support/SceneTesting.h"

#include <algorithm>

#include "paint/KsGdiplus.h"
#include "paint/KsPainter.h"

namespace scene_testing {

void RecordingItem::itemChanged(int change, const KsVariant& newValue, const KsVariant& oldValue) {
  changes.push_back(change);
  // The change is noted first and then forwarded, so the item's base behaviour is unchanged.
  KsGraphicsItem::itemChanged(change, newValue, oldValue);
}

int RecordingItem::count(int change) const {
  return static_cast<int>(std::count(changes.begin(), changes.end(), change));
}

void ColourItem::paint(KsPainter* painter) { painter->fillRect(boundingRect(), m_colour); }

void RecordingListener::itemChanged(int mask, KsGraphicsItem* item, const KsVariant& newValue,
                                    const KsVariant& oldValue) {
  calls.push_back({mask, item, newValue, oldValue});
  // onChange runs after the call is stored, so it can already see it in calls.
  if (onChange) onChange();
}

// Fails the test in SetUp when GDI+ does not start.
void PaintingTest::SetUp() { ASSERT_TRUE(startGdiplus()); }

}  // namespace scene_testing
