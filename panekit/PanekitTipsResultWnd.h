#pragma once
// A result tip: its window layout ("wtl_tips_result_frame" unless named) centred over the target
// window, brought to the top. Clicks on it reach no sink.

#include "PanekitTipsBaseWnd.h"
#include "PanekitTipsWndDataKinds.h"

class PanekitTipsResultWnd : public PanekitTipsBaseWnd {
 public:
  int onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) override;

 protected:
  bool createSkinWindow() override;
  bool showSkinWindow() override;
};
