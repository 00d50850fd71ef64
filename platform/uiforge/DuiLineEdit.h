#pragma once
// A framed one-line text field, as far as add-ons use it: its text.

#include "uiforge/DuiLabelWidget.h"

class DuiLineEdit : public DuiLabelWidget {
  Q_OBJECT

 public:
  explicit DuiLineEdit(QGraphicsItem* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
