#pragma once
// A label whose text is rich text (HTML).

#include "uiforge/DuiLabelWidget.h"

class DuiHtmlLabelWidget : public DuiLabelWidget {
  Q_OBJECT

 public:
  explicit DuiHtmlLabelWidget(QGraphicsItem* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
