/*
 * Registers the push button for widget XML. It paints a frame around the label text and treats a
 * left-button press followed by a release inside its rectangle as a click.
 */
#include "uiforge/DuiPushButton.h"

#include "uiforge/DuiTypeRegister.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace {
const DuiTypeRegister kRegister("DuiPushButton", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiPushButton(parent); });
}

DuiPushButton::DuiPushButton(QGraphicsItem* parent, int frameType) : DuiLabelWidget(parent), m_frameType(frameType) {}

void DuiPushButton::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
  painter->drawRect(rect().adjusted(0, 0, -1, -1));
  DuiLabelWidget::paint(painter, option, widget);
}

void DuiPushButton::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Accepting the press makes the scene send the release to this item; presses of other buttons
  // are passed on.
  event->setAccepted(event->button() == Qt::LeftButton);
}

void DuiPushButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  // A press dragged off the button and released outside it does nothing.
  if (event->button() != Qt::LeftButton || !rect().contains(event->pos())) return;
  onClick();
  emit clicked();
}
