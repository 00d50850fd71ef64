#pragma once
// A widget that shows an image, scaled to its size. The image is named by a resource name that the
// resource loader answers (an add-on's "*<id>/img/a.png", for example).

#include "uiforge/DuiWidget.h"

#include <QPixmap>

class DuiImageWidget : public DuiWidget {
  Q_OBJECT
  Q_PROPERTY(QString image READ image WRITE setImage)

 public:
  explicit DuiImageWidget(QGraphicsItem* parent = nullptr);

  QString image() const { return m_image; }
  // An image that does not load leaves the widget empty.
  void setImage(const QString& resourceName);
  const QPixmap& pixmap() const { return m_pixmap; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  QString m_image;
  QPixmap m_pixmap;
};
