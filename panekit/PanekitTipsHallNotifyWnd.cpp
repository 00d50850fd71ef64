/*
 * Places a notice below the view its definition tags and keeps it there. Creation takes the notice
 * definition, builds the frame layout and sets its body. Visibility follows the tagged anchor, and
 * repositioning moves the window, at its current size, to the point Place computes from the
 * anchor's screen rectangle.
 */
#include "PanekitTipsHallNotifyWnd.h"

#include "user/User.h"

namespace {

constexpr int kLeftOfMiddle = 30;

}  // namespace

POINT PanekitTipsHallNotifyWnd::Place(const RECT& anchor) {
  // For an anchor spanning x 100..200 with bottom 50, the corner comes to (150 - 30, 50 - 1) =
  // (120, 49).
  return POINT {(anchor.left + anchor.right) / 2 - kLeftOfMiddle, anchor.bottom - 1};
}

bool PanekitTipsHallNotifyWnd::createSkinWindow() {
  m_notice = dynamic_cast<PanekitTipWndDataNotify*>(m_definition);
  if (m_notice == nullptr) return false;
  createFromLayout(u"wtl_tips_notify_frame");
  return setBody(m_notice->bodyLayout);
}

bool PanekitTipsHallNotifyWnd::refreshVisibility() {
  return m_notice != nullptr && m_definition != nullptr && followAnchor(m_notice->targetTag);
}

bool PanekitTipsHallNotifyWnd::reposition() {
  if (!windowExists() || m_notice == nullptr || m_definition == nullptr) return false;
  const vp::dui::VPDUIView view = anchor(m_notice->targetTag);
  if (!m_notice->targetView.isValid() || !view.isValid() || !view.isVisible()) return false;
  RECT tip {};
  GetWindowRect(m_hWnd, &tip);
  const POINT corner = Place(anchorOnScreen(view));
  return MoveWindow(m_hWnd, corner.x, corner.y, tip.right - tip.left, tip.bottom - tip.top, TRUE) == 1;
}
