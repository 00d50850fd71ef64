/*
 * Places a tip with a pointing corner beside its anchor. Place is pure geometry: from the anchor's
 * screen rectangle, the window size and the style bits it gives the window's top-left corner, the
 * corner image's spot inside the window and which image to show. Creation builds the corner frame
 * and then inflates the body into it. resizeWindow and layoutFrame reserve a strip for the corner
 * on the named side. reposition moves the window and then the corner image.
 */
#include "PanekitTipsCornerTipWnd.h"

#include "user/User.h"

namespace {

constexpr UINT kResizeFlags = SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW;  // 0x92
constexpr int kGap = 2;     // between the anchor and the tip
constexpr int kInset = 10;  // of a corner near an end of its side

bool Sideways(int style) {
  return (style & (PanekitTipsCornerTipWnd::kLeftSide | PanekitTipsCornerTipWnd::kRightSide)) != 0;
}

bool Upright(int style) {
  return (style & (PanekitTipsCornerTipWnd::kTopSide | PanekitTipsCornerTipWnd::kBottomSide)) != 0;
}

// Half, rounded down (the corner image's centring); the other halvings truncate toward zero.
int FloorHalf(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

}  // namespace

bool PanekitTipsCornerTipWnd::Place(const RECT& anchor, int w, int h, int style, int cw, int ch, Placement* out) {
  Placement placement {{0, 0}, {0, 0}, -1};
  // The left and right bits are tested first, so a style that also has a top or bottom bit is
  // placed sideways.
  if (Sideways(style)) {
    placement.tip.x = (style & kLeftSide) != 0 ? anchor.right + kGap : anchor.left - w - kGap;
    // With none of the near or centred bits, both the tip's y and the corner's y stay 0.
    const int cy = (anchor.top + anchor.bottom) / 2;
    if ((style & kNearTop) != 0) {
      placement.tip.y = cy - ch / 2 - kInset;
    } else if ((style & kNearBottom) != 0) {
      placement.tip.y = cy + ch / 2 - h + kInset;
    } else if ((style & kCentred) != 0) {
      placement.tip.y = cy - h / 2;
    }
    // One pixel in from the edge that faces the anchor.
    placement.corner.x = (style & kRightSide) != 0 ? w - cw - 1 : 1;
    if ((style & kNearTop) != 0) {
      placement.corner.y = kInset;
    } else if ((style & kNearBottom) != 0) {
      placement.corner.y = h - ch - kInset;
    } else if ((style & kCentred) != 0) {
      placement.corner.y = (h - ch) / 2;
    }
  } else if (Upright(style)) {
    // e.g. style 0x104 (top, centred), anchor 100..160 by 50..70, window 120 x 60 and corner 7 x 5
    // give y = 70 + 2 = 72, cx = 130, x = 130 - 60 = 70, and the corner at (56, 1), since
    // FloorHalf(113) is 56, with image 0.
    placement.tip.y = (style & kTopSide) != 0 ? anchor.bottom + kGap : anchor.top - h - kGap;
    const int cx = (anchor.left + anchor.right) / 2;
    if ((style & kNearLeft) != 0) {
      placement.tip.x = cx - cw / 2 - kInset;
    } else if ((style & kNearRight) != 0) {
      placement.tip.x = cx + cw / 2 - w + kInset;
    } else if ((style & kCentred) != 0) {
      placement.tip.x = cx - w / 2;
    }
    if ((style & kNearLeft) != 0) {
      placement.corner.x = kInset;
    } else if ((style & kNearRight) != 0) {
      placement.corner.x = w - cw - kInset;
    } else if ((style & kCentred) != 0) {
      placement.corner.x = FloorHalf(w - cw);
    }
    placement.corner.y = (style & kBottomSide) != 0 ? h - ch - 1 : 1;
  } else {
    // A style with no side bit gives no placement, and out is left untouched.
    return false;
  }
  // The image turns by the top and bottom bits alone, whichever side holds the corner.
  if ((style & kBottomSide) != 0) {
    placement.cornerImage = 1;
  } else if ((style & kTopSide) != 0) {
    placement.cornerImage = 0;
  }
  *out = placement;
  return true;
}

bool PanekitTipsCornerTipWnd::createSkinWindow() {
  m_corner = dynamic_cast<PanekitTipWndDataCorner*>(m_definition);
  // Only a corner definition qualifies, and the body goes into the frame's host once the frame
  // exists.
  if (m_corner == nullptr || !createFromLayout(u"wtl_tips_corner_frame")) return false;
  return setBody(m_corner->bodyLayout);
}

bool PanekitTipsCornerTipWnd::refreshVisibility() {
  return m_corner != nullptr && m_definition != nullptr && followAnchor(m_corner->targetTag);
}

bool PanekitTipsCornerTipWnd::resizeWindow(int width, int height) {
  const int style = m_corner != nullptr ? m_corner->cornerStyle : 0;
  // The corner strip is added to the measured size: width for a left or right corner, height for a
  // top or bottom one. True whatever SetWindowPos returns.
  if (Sideways(style)) {
    width += m_corner->cornerWidth;
  } else if (Upright(style)) {
    height += m_corner->cornerHeight;
  }
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, kResizeFlags);
  return true;
}

bool PanekitTipsCornerTipWnd::layoutFrame(int bodyWidth, int bodyHeight, int width, int height) {
  if (m_corner == nullptr) return false;
  const int style = m_corner->cornerStyle;
  int x = 0;
  int y = 0;
  // The frame moves off the strip only when the corner is on the left or the top; for a right or
  // bottom corner the strip lies past the frame's far edge.
  if ((style & kLeftSide) != 0) {
    x = m_corner->cornerWidth;
  } else if ((style & kTopSide) != 0) {
    y = m_corner->cornerHeight;
  }
  // The frame keeps the body-plus-margins size, and the window's extra strip holds the corner.
  SetFixPos(findViewByTag(u"wtlTipsFrame"), x, y, width, height);
  SetFixPos(findViewByTag(u"wtlTooltipsBodyHost"), m_corner->marginLeft, m_corner->marginTop, bodyWidth, bodyHeight);
  rootView().updateView();
  return true;
}

bool PanekitTipsCornerTipWnd::reposition() {
  if (!windowExists() || m_corner == nullptr || m_definition == nullptr) return false;
  const vp::dui::VPDUIView view = anchor(m_corner->targetTag);
  if (!m_corner->targetView.isValid() || !view.isValid() || !view.isVisible()) return false;
  RECT window {};
  GetWindowRect(m_hWnd, &window);
  Placement placement {};
  // The window's size already includes the corner strip, so Place works from the full window.
  if (!Place(anchorOnScreen(view), window.right - window.left, window.bottom - window.top, m_corner->cornerStyle,
             m_corner->cornerWidth, m_corner->cornerHeight, &placement)) {
    return false;
  }
  // Only moved; the size set by applyData stays.
  if (!::SetWindowPos(m_hWnd, nullptr, placement.tip.x, placement.tip.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE)) {
    return false;
  }
  const vp::dui::ImageView corner = findViewByTag(u"corner").toImage();
  if (corner.isValid()) {
    // The corner's right and bottom go where fixPos takes a size: the image sits at the top-left.
    SetFixPos(corner, placement.corner.x, placement.corner.y, placement.corner.x + m_corner->cornerWidth,
              placement.corner.y + m_corner->cornerHeight);
    // -1, from a style with neither the top nor the bottom bit, keeps whichever image the corner
    // already shows.
    if (placement.cornerImage >= 0) corner.setSubImageSrc(placement.cornerImage);
    corner.rootView().updateView();
  }
  return true;
}
