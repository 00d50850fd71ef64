#pragma once
// What an application window keeps beside its window: its layout id and style word. As a message
// map and sink it handles nothing; the web window's and the message box's data build on it.

#include <string>

#include "atl/MessageMap.h"
#include "vpuifrm/IVPDUIFrameEvent.h"

class PanekitAppWnd;

class PanekitAppWndData : public ATL::CMessageMap, public IVPDUIFrameEvent {
 public:
  PanekitAppWndData(PanekitAppWnd* owner, std::u16string layoutId);
  virtual ~PanekitAppWndData();

  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD messageMapId) override;
  int onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) override;
  int onDraw(vp::dui::VPDUIView view, VPEventContainerArgs* args) override;

  PanekitAppWnd* const owner;
  std::u16string layoutId;
  DWORD style = 6;  // title and close
};
