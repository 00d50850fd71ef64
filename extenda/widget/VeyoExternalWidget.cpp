/*
 * Registers the widget type by name with its factory during static initialization. Every resize,
 * move and item change re-emits the scene geometry, rounded to whole pixels, and getPos gives the
 * same numbers as JSON text on request.
 */
#include "widget/VeyoExternalWidget.h"

#include <QtMath>

const DuiTypeRegister VeyoExternalWidget::s_registerVeyoExternalWidget(
    "VeyoExternalWidget", &VeyoExternalWidget::dynamicCreateObjectVeyoExternalWidget);

VeyoExternalWidget::VeyoExternalWidget(QGraphicsItem* parent) : DuiWidget(parent) {
  // Without this flag itemChange would not receive scene position changes, so a move of an
  // ancestor would go unreported.
  setFlag(ItemSendsScenePositionChanges);
}

VeyoExternalWidget::~VeyoExternalWidget() = default;

DuiWidget* VeyoExternalWidget::dynamicCreateObjectVeyoExternalWidget(QGraphicsItem* parent) {
  return new VeyoExternalWidget(parent);
}

QString VeyoExternalWidget::getPos() {
  const QPointF origin = scenePos();
  // Example: scenePos (10.4, 20.6) and size 100.5 by 50 give {"x":10,"y":21,"cx":101,"cy":50}.
  return QStringLiteral("{\"x\":%1,\"y\":%2,\"cx\":%3,\"cy\":%4}")
      .arg(qRound(origin.x()))
      .arg(qRound(origin.y()))
      .arg(qRound(size().width()))
      .arg(qRound(size().height()));
}

void VeyoExternalWidget::reportGeometry() {
  const QPointF origin = scenePos();
  emit globalGeometryChanged(qRound(origin.x()), qRound(origin.y()), qRound(size().width()), qRound(size().height()));
}

void VeyoExternalWidget::resizeEvent(QGraphicsSceneResizeEvent* event) {
  DuiWidget::resizeEvent(event);
  reportGeometry();
}

void VeyoExternalWidget::moveEvent(QGraphicsSceneMoveEvent* event) {
  DuiWidget::moveEvent(event);
  reportGeometry();
}

QVariant VeyoExternalWidget::itemChange(GraphicsItemChange change, const QVariant& value) {
  // Reports on every change of any kind, before passing it to the base class, so repeated signals
  // with unchanged geometry are expected.
  reportGeometry();
  return DuiWidget::itemChange(change, value);
}
