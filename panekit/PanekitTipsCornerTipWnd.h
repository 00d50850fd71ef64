#pragma once
// A tip with a pointing corner ("wtl_tips_corner_frame"): placed beside its anchor on the side the
// corner style names, the corner image ("corner", 7 x 5, up or down) pointing at the anchor.
//
// Corner style bits: 1 the corner on the tip's left (the tip right of the anchor), 2 on its right,
// 4 on its top (the tip below the anchor), 8 on its bottom; with 1 or 2 the corner's height on the
// side is 0x20 near the top, 0x80 near the bottom, 0x100 centred; with 4 or 8 its place along the
// side is 0x10 near the left end, 0x40 near the right end, 0x100 centred.

#include "PanekitTipsBaseWnd.h"
#include "PanekitTipsWndDataKinds.h"

class PanekitTipsCornerTipWnd : public PanekitTipsBaseWnd {
 public:
  static constexpr int kLeftSide = 0x1;
  static constexpr int kRightSide = 0x2;
  static constexpr int kTopSide = 0x4;
  static constexpr int kBottomSide = 0x8;
  static constexpr int kNearLeft = 0x10;
  static constexpr int kNearTop = 0x20;
  static constexpr int kNearRight = 0x40;
  static constexpr int kNearBottom = 0x80;
  static constexpr int kCentred = 0x100;

  // Where a tip of that size goes against the anchor's screen rectangle, and where its corner image
  // goes inside it; false when the style names no side.
  struct Placement {
    POINT tip;
    POINT corner;
    int cornerImage;  // 1 down with bit 8, else 0 up with bit 4, else -1 as it is
  };
  static bool Place(const RECT& anchor, int width, int height, int style, int cornerWidth, int cornerHeight,
                    Placement* placement);

  bool refreshVisibility() override;
  bool reposition() override;

 protected:
  bool createSkinWindow() override;
  bool layoutFrame(int bodyWidth, int bodyHeight, int width, int height) override;
  bool resizeWindow(int width, int height) override;

 private:
  PanekitTipWndDataCorner* m_corner = nullptr;  // the definition, taken at creation
};
