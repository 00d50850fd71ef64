/*
 * Keeps up to five web pages in a map from page id to tab, title and browser host. Each host is a
 * window tied to a tab of the window's tab host. WM_INITDIALOG finds the tab host and the
 * wtlBrowser area, and appendWebPage adds a tab and a host and selects them. showPage, run on a
 * tab selection or a resize of the browser area, lays that page over the area and hides the rest.
 * With one tab the window uses the single-page caption and hides the tab bar, while a second tab
 * brings the bar back. closeTab and closeAll destroy hosts and release them.
 */
#include "PanekitMultiWebWndImpl.h"

#include <strings.h>

#include <vector>

#include "PanekitMultiWebWnd.h"
#include "PanekitWebWndImpl.h"
#include "kernel/TextConversion.h"
#include "user/Placement.h"
#include "user/Window.h"

namespace {

// Counted in the tab host's children, not in the map.
constexpr unsigned kMaxPages = 5;
constexpr unsigned kTabHostId = 20120919;
constexpr char16_t kTabLayout[] = u"wtl_webwnd_multi_tab_item";
constexpr DWORD kSinglePageStyle = kWtlStyleIcon | kWtlStyleTitle | kWtlStyleMinimize | kWtlStyleMaximize |
                                   kWtlStyleSystemMenu;  // 179
constexpr DWORD kTabsStyle = kWtlStyleIcon | kWtlStyleTitle;
// Tab widths: the selected tab is drawn wider and with its close button.
constexpr int kSelectedTabWidth = 60;
constexpr int kTabWidth = 48;

// The ids made for pages, shared by the process's windows.
unsigned g_lastPageId = 0;

// Case-insensitive compare of a UTF-16 tag with ASCII, made through UTF-8; a null tag never
// matches.
bool SameWithoutCase(const WCHAR* text, const char* ascii) {
  return text != nullptr && strcasecmp(winport::Utf16ToUtf8(text).c_str(), ascii) == 0;
}

}  // namespace

PanekitMultiWebWndImpl::PanekitMultiWebWndImpl(PanekitMultiWebWnd* owner) : m_owner(owner) {}

PanekitMultiWebWndImpl::~PanekitMultiWebWndImpl() { closeAll(); }

BOOL PanekitMultiWebWndImpl::ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result,
                                                  DWORD messageMapId) {
  if (messageMapId != 0) return FALSE;
  if (message == WM_INITDIALOG) {
    singlePage(true);
    m_owner->setWtlIcon(u"vp_ico_viewtalk", 26, -1);
    m_tabHost = m_owner->findViewByTag(u"tabHost").toTabHost();
    m_browserArea = m_owner->findViewByTag(u"wtlBrowser").toReal();
    // Creation reports failure (result 0) unless both views are found.
    result = m_tabHost.isValid() && m_browserArea.isValid() ? 1 : 0;
    return TRUE;
  }
  // The pages go with the window; its own destruction goes on.
  if (message == WM_DESTROY) closeAll();
  return FALSE;
}

int PanekitMultiWebWndImpl::onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame*) {
  using namespace vp::dui;
  // Selecting a tab shows its page; itemId is the tab id given to appendTab.
  if (args->eventType == kEventKindTab && args->eventCode == kEventTabSelected && args->viewId == kTabHostId) {
    showPage(args->itemId);
    return 0;
  }
  // When the browser area resizes, the selected page is laid out again over its new region.
  if (args->eventType == kEventKindView && args->eventCode == kEventResized && SameWithoutCase(args->viewTag, "wtlBrowser")) {
    const auto page = m_pages.find(m_selected);
    if (page != m_pages.end()) showPage(page->second.tab);
    return 0;
  }
  // A click on a tab's close button closes that tab; itemIndex is its position, used to pick the
  // next tab.
  if (args->eventType == kEventKindItemClick && args->viewId == kTabHostId && SameWithoutCase(args->clickTag, "tabItemClose")) {
    closeTab(args->itemId, args->itemIndex);
    return 0;
  }
  // Tab items are redrawn here, and drawTab acts only on the selected and normal states.
  if (args->eventType == kEventKindDrawState && args->viewId == kTabHostId && view.getViewType() == kViewTypeTabItem) {
    drawTab(view, args->itemState);
    return 0;
  }
  return -1;
}

// Drawing is left to the frame.
int PanekitMultiWebWndImpl::onDraw(vp::dui::VPDUIView, VPEventContainerArgs*) { return -1; }

// Switches the caption between the single-page and tabbed style sets, and hides the tab bar only
// in single-page mode.
void PanekitMultiWebWndImpl::singlePage(bool on) {
  if (on) {
    m_owner->modifyWtlStyle(0, kSinglePageStyle);
  } else {
    m_owner->modifyWtlStyle(kTabsStyle, 0);
  }
  m_owner->findViewByTag(u"tabHost").setVisible(!on);
}

// A wanted id is kept when it is nonzero and free in this window. Otherwise the shared counter
// moves on past 0 and past ids this window uses, e.g. wanted 7 taken and counter at 3 gives 4,
// unless 4 is taken.
unsigned PanekitMultiWebWndImpl::freePageId(unsigned wanted) const {
  if (wanted > 0 && m_pages.count(wanted) == 0) return wanted;
  do {
    ++g_lastPageId;
  } while (g_lastPageId == 0 || m_pages.count(g_lastPageId) != 0);
  return g_lastPageId;
}

unsigned PanekitMultiWebWndImpl::appendWebPage(unsigned pageId, IVPWebBrowserExternal* external) {
  // With five tabs already, no page is added and 0 is returned.
  if (!m_tabHost.isValid() || static_cast<unsigned>(m_tabHost.countChildren()) >= kMaxPages) return 0;
  // Tab ids only grow, so a closed tab's id is not reused in this window.
  const unsigned tab = ++m_lastTab;
  if (!m_tabHost.appendTab(kTabLayout, tab).isValid()) return 0;
  const unsigned id = freePageId(pageId);
  auto* host = new PanekitWebWndImpl();
  host->createHost(m_owner->getHWND(), id);
  // A host that fails to load is undone in reverse order: its window, its reference, then its tab;
  // 0 is returned.
  if (!host->loaded()) {
    if (host->IsWindow()) host->DestroyWindow();
    host->Release();
    m_tabHost.deleteTab(tab);
    return 0;
  }
  host->setExternal(external);
  host->SetWebEventSink(m_sink);
  // The page keeps the host's one reference.
  m_pages[id] = Page {tab, std::u16string(), host};
  m_selected = id;
  // The second tab leaves single-page mode.
  if (m_tabHost.countChildren() == 2) singlePage(false);
  m_tabHost.setCurSelTab(tab);
  m_owner->rootView().updateView();
  return id;
}

// Linear search by tab id, returning end() if no page has that tab.
std::map<unsigned, PanekitMultiWebWndImpl::Page>::iterator PanekitMultiWebWndImpl::pageOfTab(unsigned tab) {
  for (auto page = m_pages.begin(); page != m_pages.end(); ++page) {
    if (page->second.tab == tab) return page;
  }
  return m_pages.end();
}

// The region is read once. Every other page's window is hidden, and the chosen one is moved onto
// the area, shown and made selected. A page whose window is gone is not shown, and the selection
// stays.
void PanekitMultiWebWndImpl::showPage(unsigned tab) {
  const auto chosen = pageOfTab(tab);
  if (chosen == m_pages.end() || !chosen->second.host->IsWindow()) return;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  m_browserArea.getViewRegion(&x, &y, &width, &height);
  for (auto& page : m_pages) {
    PanekitWebWndImpl* host = page.second.host;
    if (page.first != chosen->first) {
      if (host->IsWindow()) host->ShowWindow(SW_HIDE);
      continue;
    }
    MoveWindow(host->m_hWnd, x, y, width, height, TRUE);
    host->ShowWindow(SW_SHOW);
    m_selected = page.first;
  }
}

// The tab goes first, then its page if any: selection cleared, window destroyed, reference
// released. Back at one tab, the single-page caption returns. The tab now at the closed one's
// position, or else the first, is selected; e.g. closing the third of three tabs (position 2)
// selects position 0.
void PanekitMultiWebWndImpl::closeTab(unsigned tab, int position) {
  m_tabHost.deleteTab(tab);
  const auto page = pageOfTab(tab);
  if (page != m_pages.end()) {
    PanekitWebWndImpl* host = page->second.host;
    if (page->first == m_selected) m_selected = 0;
    m_pages.erase(page);
    if (host->IsWindow()) host->DestroyWindow();
    host->Release();
  }
  if (m_tabHost.countChildren() == 1) singlePage(true);
  vp::dui::VPDUIView next = m_tabHost.findChildByIndex(position);
  if (!next.isValid()) next = m_tabHost.findChildByIndex(0);
  if (next.isValid()) m_tabHost.setCurSelTab(next.getViewID());
}

// Other draw states leave the item as it is.
void PanekitMultiWebWndImpl::drawTab(const vp::dui::VPDUIView& item, int state) {
  const bool selected = state == vp::dui::kDrawStateSelected;
  if (!selected && state != vp::dui::kDrawStateNormal) return;
  item.findViewByTag(u"tabItemClose").setVisible(selected);
  item.findViewByTag(u"tabItemBg").setSkin(selected ? u"vp_tab_veyotalk_down" : u"vp_tab_veyotalk_up");
  item.setAttribWidth(selected ? kSelectedTabWidth : kTabWidth);
}

// False for an unknown page or when the tab host refuses the selection.
bool PanekitMultiWebWndImpl::selectWebPage(unsigned pageId) {
  const auto page = m_pages.find(pageId);
  return page != m_pages.end() && m_tabHost.setCurSelTab(page->second.tab);
}

// A page counts only while its browser window exists.
bool PanekitMultiWebWndImpl::exists(unsigned pageId) const {
  const auto page = m_pages.find(pageId);
  return page != m_pages.end() && page->second.host->IsWindow();
}

PanekitWebWndImpl* PanekitMultiWebWndImpl::hostOf(unsigned pageId) const {
  const auto page = m_pages.find(pageId);
  return page != m_pages.end() ? page->second.host : nullptr;
}

// The title is stored and written to the tab's text view; unknown ids are ignored.
void PanekitMultiWebWndImpl::setTitle(unsigned pageId, const std::u16string& title) {
  const auto page = m_pages.find(pageId);
  if (page == m_pages.end()) return;
  page->second.title = title;
  m_tabHost.findViewByID(page->second.tab).findViewByTag(u"tabItemText").setText(title.c_str());
}

// The map is swapped out first, so the pages are gone from m_pages before any host is destroyed.
// The destructor and WM_DESTROY may both run this, and the later run finds an empty map.
void PanekitMultiWebWndImpl::closeAll() {
  std::map<unsigned, Page> pages;
  pages.swap(m_pages);
  m_selected = 0;
  for (auto& page : pages) {
    PanekitWebWndImpl* host = page.second.host;
    if (host->IsWindow()) host->DestroyWindow();
    host->Release();
  }
  m_sink.Release();
}
