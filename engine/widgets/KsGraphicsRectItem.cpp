/*
 * Fills the item's bounding rectangle with one stored colour on each paint. Changing the colour
 * schedules a repaint; the rectangle itself comes from the base item's geometry.
 */
#include "widgets/KsGraphicsRectItem.h"

#include "paint/KsPainter.h"

namespace {

KsRttiObject* CreateItem() { return new KsGraphicsRectItem(); }

}  // namespace

const ClassRecord* KsGraphicsRectItem::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsGraphicsRectItem", ksTypeId("GRTM"), &CreateItem,
                                                     KsGraphicsItem::staticClassRecord(), sizeof(KsGraphicsRectItem));
  return record;
}

KsGraphicsRectItem::KsGraphicsRectItem(KsGraphicsItem* parent, KsGraphicsScene* scene) : KsGraphicsItem(parent, scene) {}

const ClassRecord* KsGraphicsRectItem::classRecord() const { return staticClassRecord(); }

// No check skips a fully transparent colour; fillRect is called regardless.
void KsGraphicsRectItem::paint(KsPainter* painter) { painter->fillRect(boundingRect(), m_fillColor); }

void KsGraphicsRectItem::setFillColor(const KsColor& color) {
  m_fillColor = color;
  update();
}
