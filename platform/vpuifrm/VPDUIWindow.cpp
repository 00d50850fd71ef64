/*
 * Thin front for the skinned window: each method forwards to the frame host m_host and returns its
 * answer, and a null layout id is passed on as an empty string.
 */
#include "vpuifrm/VPDUIWindow.h"

#include "vpuifrm/FrameHost.h"

VPDUIWindow::VPDUIWindow() = default;

// The host is detached here rather than torn down, since the window may go on living after this
// object.
VPDUIWindow::~VPDUIWindow() { m_host->detach(); }

bool VPDUIWindow::initWindow(unsigned manager, IVPDUIFrameEvent* sink, ATL::CMessageMap* map) {
  return m_host->init(manager, sink, map);
}

HWND VPDUIWindow::createWindow(const WCHAR* layoutId, HWND parent, const _VP_RECT& rect, DWORD style, DWORD exStyle) {
  return m_host->create(layoutId != nullptr ? layoutId : u"", parent, rect, style, exStyle);
}

int VPDUIWindow::doModal(const WCHAR* layoutId, HWND owner, const _VP_RECT& rect) {
  return m_host->runModal(layoutId != nullptr ? layoutId : u"", owner, rect);
}

bool VPDUIWindow::endDialog(int code) { return m_host->endModal(code); }

bool VPDUIWindow::destroyWindow() { return m_host->destroy(); }

bool VPDUIWindow::centerWindow() { return m_host->center(); }

bool VPDUIWindow::renderWindow() { return m_host->renderNow(); }

bool VPDUIWindow::addMessageFilter(ATL::CMessageMap* map, IVPDUIFrameEvent* sink) {
  return m_host->addFilter(map, sink);
}
