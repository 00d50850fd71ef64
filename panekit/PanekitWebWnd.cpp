/*
 * Runs a web window, which is an application window whose data and browser host replace the
 * base's, and hands each browser call to the host kept in m_reserved. Construction makes the host
 * and registers the data as a message filter. createWindow then makes the skinned window and
 * creates the host window inside it, which loads the browser. Destruction takes the host window
 * down before the skinned window does, then drops this window's reference to the host.
 */
#include "PanekitWebWnd.h"

#include "PanekitWebWndData.h"
#include "PanekitWebWndImpl.h"
#include "user/Window.h"

namespace {

constexpr char16_t kDefaultLayout[] = u"wtl_webwnd";

std::u16string LayoutOrDefault(const WCHAR* layoutId) {
  // A null or empty id falls back to kDefaultLayout.
  return layoutId != nullptr && layoutId[0] != 0 ? std::u16string(layoutId) : std::u16string(kDefaultLayout);
}

PanekitWebWndImpl* HostOf(void* reserved) { return static_cast<PanekitWebWndImpl*>(reserved); }

}  // namespace

PanekitWebWnd::PanekitWebWnd() : PanekitWebWnd(nullptr) {}

PanekitWebWnd::PanekitWebWnd(const WCHAR* layoutId) {
  auto* host = new PanekitWebWndImpl();
  m_reserved = host;
  // Replaces the base's data object, so that the dynamic_casts below find a PanekitWebWndData.
  delete m_data;
  auto* data = new PanekitWebWndData(this, LayoutOrDefault(layoutId), host);
  m_data = data;
  addMessageFilter(data, nullptr);
}

PanekitWebWnd::~PanekitWebWnd() {
  // The host window goes first, so the browser unloads while its window still exists; the Release
  // afterwards may delete the host.
  destroyWindow();
  HostOf(m_reserved)->Release();
}

BOOL PanekitWebWnd::createWindow(HWND parent, const _VP_RECT& rect, DWORD style, DWORD exStyle) {
  PanekitWebWndImpl* host = HostOf(m_reserved);
  if (!PanekitAppWnd::createWindow(parent, rect, style, exStyle) || !isValid()) return FALSE;
  // A host that already has a window is not made again, so a load that failed is not retried; the
  // browser loads during the host's creation.
  if (!host->loaded() && !host->IsWindow()) host->createHost(getHWND(), PanekitWebWndImpl::kControlId);
  if (host->loaded()) rootView().updateView();
  // FALSE when the browser did not load, even though the skinned window now exists.
  return host->loaded() ? TRUE : FALSE;
}

BOOL PanekitWebWnd::destroyWindow() {
  PanekitWebWndImpl* host = HostOf(m_reserved);
  if (host->IsWindow()) host->DestroyWindow();
  return VPDUIWindow::destroyWindow() ? TRUE : FALSE;
}

BOOL PanekitWebWnd::navigate(const WCHAR* url) { return HostOf(m_reserved)->navigate(url); }

BOOL PanekitWebWnd::refresh() { return HostOf(m_reserved)->refresh(); }

void PanekitWebWnd::setExternal(IVPWebBrowserExternal* external) { HostOf(m_reserved)->setExternal(external); }

BOOL PanekitWebWnd::execScriptString(const WCHAR* script) { return HostOf(m_reserved)->execScriptString(script); }

BOOL PanekitWebWnd::callScriptFuntion(const WCHAR* name, int argc, const WCHAR** argv, vp::IVPStringArgW* result) {
  return HostOf(m_reserved)->callScriptFuntion(name, argc, argv, result);
}

void PanekitWebWnd::SetWebEventSink(IWebBrowserEvent* sink) { HostOf(m_reserved)->SetWebEventSink(sink); }

int PanekitWebWnd::ForwardMsg(MSG* message) { return HostOf(m_reserved)->ForwardMsg(message); }

int PanekitWebWnd::modifyWebPageUIState(unsigned state) {
  auto* data = dynamic_cast<PanekitWebWndData*>(m_data);
  if (data == nullptr) return 1;
  // Returns 0 when tips are off, the window is gone or the state is unchanged. The state is stored
  // before the views are looked up, so a missing view still records it.
  if (!data->loadingTip || !isValid() || state == data->pageUiState) return 0;
  data->pageUiState = state;
  const vp::dui::VPDUIView tip = findViewByTag(u"loadingTip");
  const vp::dui::VPDUIView page = findViewByTag(u"wtlBrowser");
  if (!tip.isValid() || !page.isValid()) return 0;
  const vp::dui::MovieView animation = findViewByTag(u"loadingAnim").toMovie();
  if (state == kWebPageLoading) {
    // Tip and animation switch only when the tip's visibility actually changes, so the animation
    // is not restarted while already showing.
    if (!tip.isVisible()) {
      tip.setVisible(true);
      animation.play();
    }
    if (page.isVisible()) page.setVisible(false);
    return 1;
  }
  if (state == kWebPageLoaded) {
    if (tip.isVisible()) {
      tip.setVisible(false);
      animation.stop();
    }
    if (!page.isVisible()) page.setVisible(true);
    return 1;
  }
  // Any other state changes no view but stays stored.
  return 0;
}

void PanekitWebWnd::setWebPageTipsVisible(bool visible) {
  // Only sets the flag; the views follow at the next modifyWebPageUIState call.
  if (auto* data = dynamic_cast<PanekitWebWndData*>(m_data)) data->loadingTip = visible;
}
