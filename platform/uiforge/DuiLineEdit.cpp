/*
 * Registers the line edit for widget XML. It paints the inherited label text left-aligned inside a
 * one-pixel frame.
 */
#include "uiforge/DuiLineEdit.h"

#include "uiforge/DuiTypeRegister.h"

#include <QPainter>

namespace {
const DuiTypeRegister kRegister("DuiLineEdit", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiLineEdit(parent); });
}

DuiLineEdit::DuiLineEdit(QGraphicsItem* parent) : DuiLabelWidget(parent) {}

void DuiLineEdit::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/) {
  // Shrinking by one pixel keeps the frame's right and bottom edges inside rect().
  painter->drawRect(rect().adjusted(0, 0, -1, -1));
  // A 3-pixel inset on the left and right keeps the text off the frame.
  painter->drawText(rect().adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}
