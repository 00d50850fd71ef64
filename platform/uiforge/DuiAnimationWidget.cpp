/*
 * Registers DuiAnimationWidget by name with a factory that builds it under a given parent; it
 * draws as its DuiImageWidget base.
 */
#include "uiforge/DuiAnimationWidget.h"

#include "uiforge/DuiTypeRegister.h"

namespace {
const DuiTypeRegister kRegister("DuiAnimationWidget", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiAnimationWidget(parent); });
}

DuiAnimationWidget::DuiAnimationWidget(QGraphicsItem* parent) : DuiImageWidget(parent) {}
