#pragma once
// A frame item with the extended frame options, as far as add-ons use it: its image.

#include "uiforge/DuiFrameItem.h"

class DuiFrameItemEx : public DuiFrameItem {
  Q_OBJECT

 public:
  explicit DuiFrameItemEx(QGraphicsItem* parent = nullptr);
};
