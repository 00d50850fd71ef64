/*
 * Builds a result tip from its result definition, using the default frame layout when none is
 * named, and shows it centred, raised and rendered. Its events bypass the tip base and go straight
 * to PanekitWindowExT's handler.
 */
#include "PanekitTipsResultWnd.h"

#include "user/User.h"

bool PanekitTipsResultWnd::createSkinWindow() {
  const auto* result = dynamic_cast<PanekitTipWndDataResult*>(m_definition);
  if (result == nullptr) return false;
  createFromLayout(result->windowLayout.empty() ? u"wtl_tips_result_frame" : result->windowLayout);
  return setBody(result->bodyLayout);
}

bool PanekitTipsResultWnd::showSkinWindow() {
  if (m_definition == nullptr || !windowExists()) return false;
  centerWindow();
  ::ShowWindow(m_hWnd, SW_SHOW);
  BringWindowToTop(m_hWnd);
  renderWindow();
  return true;
}

int PanekitTipsResultWnd::onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) {
  return PanekitWindowExT::onEvent(view, args, frame);
}
