/*
 * Places a tip built from the definition's own window layout so that a focus point on the tip
 * meets a focus point on its anchor, keeping the window's size; the tip's visibility follows the
 * anchor's.
 */
#include "PanekitTipsCommonTipWnd.h"

#include "user/User.h"

namespace {

int FocusAlong(int extent, double fraction, int position) {
  return fraction != 0.0 ? static_cast<int>(extent * fraction) : position;
}

}  // namespace

POINT PanekitTipsCommonTipWnd::Place(const RECT& anchor, const RECT& tip, const PanekitTipWndDataCommon& d) {
  const int tipX = FocusAlong(tip.right - tip.left, d.tipFocusPerH, d.tipFocusX);
  const int tipY = FocusAlong(tip.bottom - tip.top, d.tipFocusPerV, d.tipFocusY);
  const int targetX = FocusAlong(anchor.right - anchor.left, d.targetFocusPerH, d.targetFocusX);
  const int targetY = FocusAlong(anchor.bottom - anchor.top, d.targetFocusPerV, d.targetFocusY);
  // e.g. anchor left 100 and width 100 with target fraction 0.5 give 50, and a tip width of 80
  // with fraction 0.5 gives 40, so x = 100 + 50 - 40 = 110.
  return POINT {anchor.left + targetX - tipX, anchor.top + targetY - tipY};
}

bool PanekitTipsCommonTipWnd::createSkinWindow() {
  // Any other definition kind, or an empty layout, fails creation.
  m_common = dynamic_cast<PanekitTipWndDataCommon*>(m_definition);
  if (m_common == nullptr || m_common->windowLayout.empty()) return false;
  return createFromLayout(m_common->windowLayout);
}

bool PanekitTipsCommonTipWnd::refreshVisibility() {
  return m_common != nullptr && m_definition != nullptr && followAnchor(m_common->targetTag);
}

bool PanekitTipsCommonTipWnd::reposition() {
  if (!windowExists() || m_common == nullptr || m_definition == nullptr) return false;
  const vp::dui::VPDUIView view = anchor(m_common->targetTag);
  // A missing or hidden anchor leaves the tip where it is and returns false.
  if (!m_common->targetView.isValid() || !view.isValid() || !view.isVisible()) return false;
  RECT tip {};
  GetWindowRect(m_hWnd, &tip);
  const POINT corner = Place(anchorOnScreen(view), tip, *m_common);
  return MoveWindow(m_hWnd, corner.x, corner.y, tip.right - tip.left, tip.bottom - tip.top, TRUE) != FALSE;
}
