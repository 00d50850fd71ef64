/*
 * Registers the separator for widget XML. It draws one line through the centre of its rectangle.
 */
#include "uiforge/DuiSeparateLine.h"

#include "uiforge/DuiTypeRegister.h"

#include <QPainter>

namespace {
const DuiTypeRegister kRegister("DuiSeparateLine", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiSeparateLine(parent); });
}

DuiSeparateLine::DuiSeparateLine(QGraphicsItem* parent) : DuiWidget(parent) {}

void DuiSeparateLine::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/) {
  const QRectF r = rect();
  // A square counts as horizontal. For example, 100×2 draws a horizontal line at y 1, and 2×100
  // draws a vertical line at x 1.
  if (r.width() >= r.height()) {
    painter->drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
  } else {
    painter->drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
  }
}
