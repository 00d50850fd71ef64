/*
 * Paints one image into the item's bounding rectangle in one of three ways. With all margins zero
 * the image is scaled whole; when the rounded rectangle already matches the image size it is
 * copied 1:1; otherwise the painter draws it as a nine-grid, and drawCentre fills the middle
 * unless that is turned off. Each setter stores its value and schedules a repaint. setPixmap also
 * resizes the item to the image, so any size set before it is replaced.
 */
#include "widgets/KsGraphicsMarginsPixmapItem.h"

#include "paint/KsPainter.h"
#include "resource/KsUrl.h"

namespace {

// Factory handed to the class record so the type system can create this item from its class.
KsRttiObject* CreateItem() { return new KsGraphicsMarginsPixmapItem(); }

}  // namespace

const ClassRecord* KsGraphicsMarginsPixmapItem::staticClassRecord() {
  // Built on the first call through a function-local static and never freed; it names
  // KsGraphicsItem's record as its base.
  static const ClassRecord* record =
      new ClassRecord("KsGraphicsMarginsPixmapItem", ksTypeId("GMPP"), &CreateItem, KsGraphicsItem::staticClassRecord(),
                      sizeof(KsGraphicsMarginsPixmapItem));
  return record;
}

KsGraphicsMarginsPixmapItem::KsGraphicsMarginsPixmapItem(KsGraphicsItem* parent) : KsGraphicsItem(parent) {}

const ClassRecord* KsGraphicsMarginsPixmapItem::classRecord() const { return staticClassRecord(); }

void KsGraphicsMarginsPixmapItem::setPixmap(const KsPixmap& pixmap) {
  m_pixmap = pixmap;
  resize(pixmap.width(), pixmap.height());
  update();
}

void KsGraphicsMarginsPixmapItem::setPixmap(const KsString& resourceName) {
  // When the name resolves to nothing the pixmap is null, and paint then draws nothing.
  setPixmap(KsPixmap::fromUrl(KsUrl(resourceName)));
}

void KsGraphicsMarginsPixmapItem::setMargins(const KsMargins& margins) {
  m_margins = margins;
  update();
}

void KsGraphicsMarginsPixmapItem::setDrawCentre(bool on) {
  m_pixmapFlags = on ? (m_pixmapFlags | kDrawCentre) : (m_pixmapFlags & ~kDrawCentre);
  update();
}

void KsGraphicsMarginsPixmapItem::paint(KsPainter* painter) {
  const KsRectF bounds = boundingRect();
  // The !(x > 0) form also rejects NaN sizes, as well as zero and negative ones.
  if (m_pixmap.isNull() || !(bounds.width > 0) || !(bounds.height > 0)) return;
  const KsMargins& m = m_margins;
  // With no margins there is no grid: the whole image is scaled to the rounded bounds.
  if (m.left == 0 && m.top == 0 && m.right == 0 && m.bottom == 0) {
    painter->drawPixmap(ksRound(bounds.x), ksRound(bounds.y), ksRound(bounds.width), ksRound(bounds.height), m_pixmap);
    return;
  }
  const KsRect rect = bounds.toRect();
  // With nothing to stretch, the image is copied as is: a 40 x 20 image in a 40 x 20 item skips
  // the grid split.
  if (rect.width() == m_pixmap.width() && rect.height() == m_pixmap.height()) {
    painter->drawPixmap(rect.left, rect.top, rect.width(), rect.height(), m_pixmap);
    return;
  }
  painter->drawNineGrid(rect, m_pixmap, m);
  // The centre is filled only here, so setDrawCentre(false) leaves the middle of the grid
  // unpainted.
  if (drawsCentre()) drawCentre(painter, rect);
}

void KsGraphicsMarginsPixmapItem::drawCentre(KsPainter* painter, const KsRect& rect) const {
  const KsMargins& m = m_margins;
  const KsRect target = KsRect::fromEdges(rect.left + m.left, rect.top + m.top, rect.right - m.right, rect.bottom - m.bottom);
  // Edges are inclusive, hence the - 1. For a 30 x 30 image with margins of 12, the source runs
  // from 12 to 17, 6 pixels wide; if the target width differs, right drops to 16, 5 pixels wide.
  KsRect source = KsRect::fromEdges(m.left, m.top, m_pixmap.width() - m.right - 1, m_pixmap.height() - m.bottom - 1);
  // A stretched centre would sample the first column (row) of the edge beside it: stop one short.
  if (target.width() != source.width() && m.right > 0 && source.width() > 1) --source.right;
  if (target.height() != source.height() && m.bottom > 0 && source.height() > 1) --source.bottom;
  painter->drawPixmap(target, m_pixmap, source);
}
