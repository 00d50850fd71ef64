/*
 * Makes a frameless dialog of the parent, replacing the window flags set by DuiFrameWindow.
 */
#include "uiforge/DuiDialog.h"

DuiDialog::DuiDialog(QWidget* parent) : DuiFrameWindow(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}
