#pragma once
// A notice ("wtl_tips_notify_frame") hanging below its anchor: 30 px left of the anchor's middle,
// overlapping its bottom edge by one pixel.

#include "PanekitTipsBaseWnd.h"
#include "PanekitTipsWndDataKinds.h"

class PanekitTipsHallNotifyWnd : public PanekitTipsBaseWnd {
 public:
  static POINT Place(const RECT& anchor);

  bool refreshVisibility() override;
  bool reposition() override;

 protected:
  bool createSkinWindow() override;

 private:
  PanekitTipWndDataNotify* m_notice = nullptr;  // the definition, taken at creation
};
