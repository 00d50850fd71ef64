#pragma once
// A check box that a click checks, unchecking the radio buttons beside it (same parent).

#include "uiforge/DuiCheckBox.h"

class DuiRadioButton : public DuiCheckBox {
  Q_OBJECT

 public:
  explicit DuiRadioButton(QGraphicsItem* parent = nullptr);

 protected:
  void onClick() override;
};
