/*
 * The public multi-page web window: a DUI window built from the wtl_webwnd_multi layout, or from
 * the layout named by m_data. Its work goes to a PanekitMultiWebWndImpl kept in m_reserved. The
 * impl is made in the constructor and added as both message map and event sink, so it sees
 * WM_INITDIALOG, WM_DESTROY and the tab events. Page calls look up a page's browser host by id and
 * forward to it.
 */
#include "PanekitMultiWebWnd.h"

#include "PanekitAppWndData.h"
#include "PanekitMultiWebWndImpl.h"
#include "PanekitWebWndImpl.h"

namespace {

constexpr char16_t kLayout[] = u"wtl_webwnd_multi";
constexpr DWORD kWindowStyle = 0x94CF0000;  // WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_OVERLAPPEDWINDOW

PanekitMultiWebWndImpl* ImplOf(void* reserved) { return static_cast<PanekitMultiWebWndImpl*>(reserved); }

}  // namespace

PanekitMultiWebWnd::PanekitMultiWebWnd() : PanekitAppWnd(kLayout) {
  // The impl is owned here: it is deleted in the destructor, after the window has been destroyed.
  auto* impl = new PanekitMultiWebWndImpl(this);
  m_reserved = impl;
  addMessageFilter(impl, impl);
}

PanekitMultiWebWnd::~PanekitMultiWebWnd() {
  // Destroys the window first, so that closeAll runs while the impl still exists.
  destroyWindow();
  delete ImplOf(m_reserved);
}

BOOL PanekitMultiWebWnd::createWindow(HWND parent, const _VP_RECT& rect, DWORD style, DWORD exStyle) {
  // The fixed style bits are added to whatever the caller passes; creation fails if the base
  // returns null or the window is not valid.
  if (VPDUIWindow::createWindow(m_data != nullptr ? m_data->layoutId.c_str() : kLayout, parent, rect,
                                style | kWindowStyle, exStyle) == nullptr ||
      !isValid()) {
    return FALSE;
  }
  rootView().updateView();
  return TRUE;
}

BOOL PanekitMultiWebWnd::destroyWindow() {
  // Pages are closed before the window goes, so their browser windows are destroyed while the
  // window they were created under still exists.
  ImplOf(m_reserved)->closeAll();
  return VPDUIWindow::destroyWindow() ? TRUE : FALSE;
}

unsigned PanekitMultiWebWnd::appendWebPage(unsigned pageId, IVPWebBrowserExternal* external) {
  return ImplOf(m_reserved)->appendWebPage(pageId, external);
}

unsigned PanekitMultiWebWnd::countWebPage() { return ImplOf(m_reserved)->count(); }

unsigned PanekitMultiWebWnd::selectedWebPageId() { return ImplOf(m_reserved)->selected(); }

BOOL PanekitMultiWebWnd::selectWebPage(unsigned pageId) { return ImplOf(m_reserved)->selectWebPage(pageId) ? TRUE : FALSE; }

BOOL PanekitMultiWebWnd::existWebPage(unsigned pageId) { return ImplOf(m_reserved)->exists(pageId) ? TRUE : FALSE; }

BOOL PanekitMultiWebWnd::navigate(unsigned pageId, const WCHAR* url) {
  PanekitWebWndImpl* host = ImplOf(m_reserved)->hostOf(pageId);
  // An empty url or an unknown page fails without calling a host.
  if (url == nullptr || url[0] == 0 || host == nullptr) return FALSE;
  return host->navigate(url);
}

void PanekitMultiWebWnd::SetWebPageTitle(unsigned pageId, const WCHAR* title) {
  // Page id 0 never names a page, since freePageId never returns it.
  if (pageId == 0 || title == nullptr || title[0] == 0) return;
  ImplOf(m_reserved)->setTitle(pageId, title);
}

BOOL PanekitMultiWebWnd::callScriptFuntion(unsigned pageId, const WCHAR* name, int argc, const WCHAR** argv,
                                           vp::IVPStringArgW* result) {
  PanekitWebWndImpl* host = ImplOf(m_reserved)->hostOf(pageId);
  return host != nullptr ? host->callScriptFuntion(name, argc, argv, result) : FALSE;
}

void PanekitMultiWebWnd::SetWebEventSink(IWebBrowserEvent* sink) { ImplOf(m_reserved)->setSink(sink); }

// Messages go to the selected page's host; with no selection (id 0) or no host, 0 is returned.
int PanekitMultiWebWnd::ForwardMsg(MSG* message) {
  PanekitWebWndImpl* host = ImplOf(m_reserved)->hostOf(ImplOf(m_reserved)->selected());
  return host != nullptr ? host->ForwardMsg(message) : 0;
}

// Does nothing and reports failure.
BOOL PanekitMultiWebWnd::execScriptString(const WCHAR*) { return FALSE; }
