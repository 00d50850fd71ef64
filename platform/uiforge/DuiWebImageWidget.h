#pragma once
// An image widget whose image may come from the web; add-ons name it by resource name.

#include "uiforge/DuiImageWidget.h"

class DuiWebImageWidget : public DuiImageWidget {
  Q_OBJECT

 public:
  explicit DuiWebImageWidget(QGraphicsItem* parent = nullptr);
};
