/*
 * Registers the web image widget for widget XML. It adds nothing to the image widget's loading and
 * painting.
 */
#include "uiforge/DuiWebImageWidget.h"

#include "uiforge/DuiTypeRegister.h"

namespace {
const DuiTypeRegister kRegister("DuiWebImageWidget", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiWebImageWidget(parent); });
}

DuiWebImageWidget::DuiWebImageWidget(QGraphicsItem* parent) : DuiImageWidget(parent) {}
