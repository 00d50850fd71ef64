/*
 * Registers DuiComboBox by name and paints it as a frame, with its label text on the left and an
 * arrow glyph in a square at the right.
 */
#include "uiforge/DuiComboBox.h"

#include "uiforge/DuiTypeRegister.h"

#include <QPainter>

namespace {
const DuiTypeRegister kRegister("DuiComboBox", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiComboBox(parent); });
}

DuiComboBox::DuiComboBox(QGraphicsItem* parent) : DuiLabelWidget(parent) {}

void DuiComboBox::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/) {
  // The frame is shrunk by one so its right and bottom edges stay inside the widget.
  const QRectF frame = rect().adjusted(0, 0, -1, -1);
  painter->drawRect(frame);
  // The arrow's square is the frame height capped at 16, and the text stops before it.
  const qreal arrow = qMin(frame.height(), qreal(16));
  painter->drawText(frame.adjusted(4, 0, -arrow, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
  painter->drawText(QRectF(frame.right() - arrow, frame.top(), arrow, frame.height()), Qt::AlignCenter,
                    QStringLiteral("\u25be"));
}
