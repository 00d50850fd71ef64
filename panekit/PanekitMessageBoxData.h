#pragma once
// What a message box keeps and does: its texts, type and result, how it prepares its window
// (WM_INITDIALOG), and what keys and button clicks do.

#include <string>

#include "PanekitAppWndData.h"
#include "vpuifrm/VPDUIView.h"

class PanekitMessageBox;

class PanekitMessageBoxData : public PanekitAppWndData {
 public:
  explicit PanekitMessageBoxData(PanekitMessageBox* box);

  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD messageMapId) override;
  int onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) override;

  // Ends the box as destoryAllMessageBox does: with the Escape result, or 0 when Escape is ignored.
  void endUnanswered();

  PanekitMessageBox* const box;
  bool escapeAllowed = true;
  int type = 0;
  // A type outside the table leaves both at 1 (OK).
  int result = 1;
  int enterResult = 1;
  std::u16string text;
  std::u16string title = u"error";
  std::u16string image;
  std::u16string titleIcon = u"vp_ico_message_box";
  vp::dui::VPDUIView panel;

 private:
  void prepare();
  void applyType();
  void showText(std::size_t lineLength);
};
