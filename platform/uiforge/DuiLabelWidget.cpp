/*
 * Registers the plain label for widget XML. setText stores the text and schedules a repaint, and
 * paint draws it centred in the widget's rectangle.
 */
#include "uiforge/DuiLabelWidget.h"

#include "uiforge/DuiTypeRegister.h"

#include <QPainter>

namespace {
const DuiTypeRegister kRegister("DuiLabelWidget", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiLabelWidget(parent); });
}

DuiLabelWidget::DuiLabelWidget(QGraphicsItem* parent) : DuiWidget(parent) {}

void DuiLabelWidget::setText(const QString& text) {
  m_text = text;
  update();
}

void DuiLabelWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/) {
  painter->drawText(rect(), Qt::AlignCenter, m_text);
}
