/*
 * Registers the base widget for widget XML and gives it a simple box layout. setLayout stores the
 * type and arranges the children at once. itemChange arranges them again whenever a child is added
 * or removed, and hooks each child widget's geometry changes to the same arrangement.
 */
#include "uiforge/DuiWidget.h"

#include "uiforge/DuiTypeRegister.h"

namespace {
const DuiTypeRegister kRegister("DuiWidget", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiWidget(parent); });
}

DuiWidget::DuiWidget(QGraphicsItem* parent) : QGraphicsWidget(parent) {}

DuiWidget::~DuiWidget() = default;

void DuiWidget::setLayout(LayoutType type) {
  m_layoutType = type;
  arrangeChildren();
}

DuiWidget::LayoutType DuiWidget::layoutTypeOf(const QString& name) {
  if (name == QLatin1String("VBox")) return VBox;
  if (name == QLatin1String("HBox")) return HBox;
  if (name == QLatin1String("Anchor")) return Anchor;
  return NoLayout;
}

QVariant DuiWidget::itemChange(GraphicsItemChange change, const QVariant& value) {
  if (change == ItemChildAddedChange) {
    // Only the QGraphicsObject part of a child being made is ready; its signals are enough here.
    auto* child = qvariant_cast<QGraphicsItem*>(value)->toGraphicsObject();
    if (auto* widget = qobject_cast<QGraphicsWidget*>(child)) {
      // UniqueConnection keeps a child that is added again from being connected twice.
      connect(widget, &QGraphicsWidget::geometryChanged, this, &DuiWidget::arrangeChildren, Qt::UniqueConnection);
    }
  }
  if (change == ItemChildAddedChange || change == ItemChildRemovedChange) arrangeChildren();
  return QGraphicsWidget::itemChange(change, value);
}

void DuiWidget::arrangeChildren() {
  // Anchor and NoLayout leave children where they were placed.
  if (m_layoutType != VBox && m_layoutType != HBox) return;
  qreal offset = 0;
  // Example for VBox: children of heights 20 and 30 go to y 0 and y 20. Items that are not widgets
  // are skipped and take no space.
  for (QGraphicsItem* item : childItems()) {
    if (!item->isWidget()) continue;
    auto* child = static_cast<QGraphicsWidget*>(item);
    if (m_layoutType == VBox) {
      child->setPos(0, offset);
      offset += child->size().height();
    } else {
      child->setPos(offset, 0);
      offset += child->size().width();
    }
  }
}
