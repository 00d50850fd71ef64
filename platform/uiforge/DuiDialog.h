#pragma once
// A frame window that is a dialog of its parent.

#include "uiforge/DuiFrameWindow.h"

class DuiDialog : public DuiFrameWindow {
  Q_OBJECT

 public:
  explicit DuiDialog(QWidget* parent = nullptr);
};
