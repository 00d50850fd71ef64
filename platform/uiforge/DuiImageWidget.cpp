/*
 * Registers the image widget for widget XML. setImage looks the named pixmap up through the
 * process resource loader, and paint stretches it over the whole widget rectangle.
 */
#include "uiforge/DuiImageWidget.h"

#include "uiforge/DuiResourceLoader.h"
#include "uiforge/DuiTypeRegister.h"

#include <QPainter>

namespace {
const DuiTypeRegister kRegister("DuiImageWidget", [](QGraphicsItem* parent) -> DuiWidget* { return new DuiImageWidget(parent); });
}

DuiImageWidget::DuiImageWidget(QGraphicsItem* parent) : DuiWidget(parent) {}

void DuiImageWidget::setImage(const QString& resourceName) {
  m_image = resourceName;
  // Cleared first so that an empty name, or a name no handler answers, leaves no earlier image
  // behind.
  m_pixmap = QPixmap();
  if (!resourceName.isEmpty()) getResourceLoader()->loadPixmap(resourceName, m_pixmap);
  update();
}

void DuiImageWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/) {
  if (!m_pixmap.isNull()) painter->drawPixmap(rect(), m_pixmap, QRectF(m_pixmap.rect()));
}
