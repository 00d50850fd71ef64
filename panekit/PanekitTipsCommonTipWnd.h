#pragma once
// A tip of the host's own window layout, moved so that its focus point lies on its anchor's.

#include "PanekitTipsBaseWnd.h"
#include "PanekitTipsWndDataKinds.h"

class PanekitTipsCommonTipWnd : public PanekitTipsBaseWnd {
 public:
  // The tip's new top-left corner: its focus point on the target's. A point along an axis is the
  // size times the fraction (truncated) when the fraction is not 0.0, else the position.
  static POINT Place(const RECT& anchor, const RECT& tip, const PanekitTipWndDataCommon& definition);

  bool refreshVisibility() override;
  bool reposition() override;

 protected:
  bool createSkinWindow() override;

 private:
  PanekitTipWndDataCommon* m_common = nullptr;  // the definition, taken at creation
};
