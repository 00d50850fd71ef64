/*
 * Registers DuiFrameItem by name; it adds nothing beyond DuiImageWidget except its own type.
 */
#include "uiforge/DuiFrameItem.h"

#include "uiforge/DuiTypeRegister.h"

namespace {
const DuiTypeRegister kRegister("DuiFrameItem", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiFrameItem(parent); });
}

DuiFrameItem::DuiFrameItem(QGraphicsItem* parent) : DuiImageWidget(parent) {}
