/*
 * Registers the scroll widget for widget XML. All it does is clip its children to its own shape.
 */
#include "uiforge/DuiScrollWidget.h"

#include "uiforge/DuiTypeRegister.h"

namespace {
const DuiTypeRegister kRegister("DuiScrollWidget", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiScrollWidget(parent); });
}

DuiScrollWidget::DuiScrollWidget(QGraphicsItem* parent) : DuiWidget(parent) {
  setFlag(QGraphicsItem::ItemClipsChildrenToShape);
}
