#pragma once
// A widget whose children show only inside it.

#include "uiforge/DuiWidget.h"

class DuiScrollWidget : public DuiWidget {
  Q_OBJECT

 public:
  explicit DuiScrollWidget(QGraphicsItem* parent = nullptr);
};
