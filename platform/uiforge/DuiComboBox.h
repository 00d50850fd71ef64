#pragma once
// A drop-down box as far as add-ons use it: its current text, framed, with an arrow.

#include "uiforge/DuiLabelWidget.h"

class DuiComboBox : public DuiLabelWidget {
  Q_OBJECT

 public:
  explicit DuiComboBox(QGraphicsItem* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
