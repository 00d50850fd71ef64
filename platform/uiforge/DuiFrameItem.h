#pragma once
// A frame drawn from an image stretched over the widget.

#include "uiforge/DuiImageWidget.h"

class DuiFrameItem : public DuiImageWidget {
  Q_OBJECT

 public:
  explicit DuiFrameItem(QGraphicsItem* parent = nullptr);
};
