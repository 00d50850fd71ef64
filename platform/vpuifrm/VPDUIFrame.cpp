/*
 * Gives a skinned window its public calls: each one goes to the FrameHost created together with
 * this frame, and view look-ups start from the host's root view.
 */
#include "vpuifrm/VPDUIFrame.h"

#include "user/Window.h"
#include "vpuifrm/FrameHost.h"

namespace vp {
namespace dui {

VPDUIFrame::VPDUIFrame() : m_host(std::make_shared<FrameHost>(this)) {}

VPDUIFrame::~VPDUIFrame() = default;

HWND VPDUIFrame::getHWND() const { return m_host->window(); }

// A frame is valid only while its host has a root view and its window still exists.
bool VPDUIFrame::isValid() const { return m_host->root() != nullptr && IsWindow(m_host->window()); }

VPDUIView VPDUIFrame::rootView() const {
  const View* root = m_host->root();
  return VPDUIView(root != nullptr ? root->handle() : 0);
}

VPDUIView VPDUIFrame::findViewByTag(const WCHAR* tag) const { return rootView().findViewByTag(tag); }

VPDUIView VPDUIFrame::findViewByID(unsigned id) const { return rootView().findViewByID(id); }

bool VPDUIFrame::setItemAttribute(const WCHAR* tag, const WCHAR* name, const WCHAR* value) {
  return findViewByTag(tag).setAttribute(name, value);
}

bool VPDUIFrame::setItemVisible(const WCHAR* tag, bool visible) { return findViewByTag(tag).setVisible(visible); }

unsigned VPDUIFrame::getVPDUIMgr() const { return m_host->managerHandle(); }

int VPDUIFrame::doWindowCommand(int command) {
  // Only kWindowCommandLayout is handled, and only on a valid frame; the host then updates with a
  // relayout.
  if (command != kWindowCommandLayout || !isValid()) return 0;
  m_host->update(true);
  return 1;
}

}  // namespace dui
}  // namespace vp
