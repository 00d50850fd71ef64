/*
 * Registers DuiCheckBox by name and paints it as a square box, filled when checked, with the
 * button text to its right.
 */
#include "uiforge/DuiCheckBox.h"

#include "uiforge/DuiTypeRegister.h"

#include <QPainter>

namespace {
const DuiTypeRegister kRegister("DuiCheckBox", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiCheckBox(parent); });
}

DuiCheckBox::DuiCheckBox(QGraphicsItem* parent) : DuiPushButton(parent) {}

void DuiCheckBox::setChecked(bool checked) {
  m_checked = checked;
  update();
}

void DuiCheckBox::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/) {
  // The box side is the widget height capped at 12, centred vertically; for example, a height of
  // 20 gives a 12-unit box starting at y = 4.
  const qreal side = qMin(size().height(), qreal(12));
  const QRectF box(0, (size().height() - side) / 2, side, side);
  painter->drawRect(box);
  // The fill is inset by 2 on each side and uses the pen's colour.
  if (m_checked) painter->fillRect(box.adjusted(2, 2, -2, -2), painter->pen().color());
  painter->drawText(rect().adjusted(side + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}
