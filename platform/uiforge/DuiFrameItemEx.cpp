/*
 * Registers DuiFrameItemEx by name with a factory; it is a DuiFrameItem with no behaviour of its
 * own.
 */
#include "uiforge/DuiFrameItemEx.h"

#include "uiforge/DuiTypeRegister.h"

namespace {
const DuiTypeRegister kRegister("DuiFrameItemEx", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiFrameItemEx(parent); });
}

DuiFrameItemEx::DuiFrameItemEx(QGraphicsItem* parent) : DuiFrameItem(parent) {}
