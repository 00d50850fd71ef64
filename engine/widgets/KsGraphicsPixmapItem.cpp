/*
 * Draws one image at the stored offset, scaled to the width and height of the item's bounding
 * rectangle, each rounded to whole pixels. setPixmap resets the rectangle to the image's size, so
 * the image is drawn 1:1 until the rectangle changes.
 */
#include "widgets/KsGraphicsPixmapItem.h"

#include "paint/KsPainter.h"

namespace {

KsRttiObject* CreateItem() { return new KsGraphicsPixmapItem(); }

}  // namespace

const ClassRecord* KsGraphicsPixmapItem::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsGraphicsPixmapItem", ksTypeId("GPPM"), &CreateItem,
                                                     KsGraphicsItem::staticClassRecord(), sizeof(KsGraphicsPixmapItem));
  return record;
}

KsGraphicsPixmapItem::KsGraphicsPixmapItem(KsGraphicsItem* parent, KsGraphicsScene* scene)
    : KsGraphicsItem(parent, scene) {}

const ClassRecord* KsGraphicsPixmapItem::classRecord() const { return staticClassRecord(); }

void KsGraphicsPixmapItem::paint(KsPainter* painter) {
  // A null image draws nothing.
  if (m_pixmap.isNull()) return;
  const KsRectF bounds = boundingRect();
  // Only the size comes from the bounds; the position is the offset, not the rectangle's corner.
  painter->drawPixmap(ksRound(m_offset.x), ksRound(m_offset.y), ksRound(bounds.width), ksRound(bounds.height), m_pixmap);
}

void KsGraphicsPixmapItem::setPixmap(const KsPixmap& pixmap) {
  m_pixmap = pixmap;
  setRect(KsRectF(0, 0, pixmap.width(), pixmap.height()));
  update();
}

void KsGraphicsPixmapItem::setOffset(const KsPointF& offset) {
  m_offset = offset;
  update();
}
