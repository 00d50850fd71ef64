#pragma once
// A widget that shows an animation; add-ons place it by scene position. It shows its image.

#include "uiforge/DuiImageWidget.h"

class DuiAnimationWidget : public DuiImageWidget {
  Q_OBJECT

 public:
  explicit DuiAnimationWidget(QGraphicsItem* parent = nullptr);
};
