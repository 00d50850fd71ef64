#pragma once
// A thin line across the middle of the widget, along its longer side.

#include "uiforge/DuiWidget.h"

class DuiSeparateLine : public DuiWidget {
  Q_OBJECT

 public:
  explicit DuiSeparateLine(QGraphicsItem* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
