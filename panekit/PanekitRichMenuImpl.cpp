/*
 * The rich menu's window: it builds itself from a layout and adds items as views of its menu host,
 * each with a record. It sizes and places the popup, and hides it on button release, focus loss or
 * deactivation. Each message and event it handles counts as a HostCall. A clearMenus or release
 * during one only parks the records and marks the menu, and the outermost call's end frees them.
 */
#include "PanekitRichMenuImpl.h"

#include <algorithm>
#include <utility>

#include "PanekitHandledFlag.h"
#include "user/User.h"

namespace {

constexpr char16_t kMenuLayout[] = u"wtl_menu";
constexpr char16_t kMenuHostTag[] = u"wtlMenuHost";
// Item width set on the host after clearing.
constexpr int kClearedItemWidth = 90;
constexpr int kBorder = 2;  // the menu is this much wider than its widest item
// Posted on a mouse-button release so that the menu hides once its views have taken the release:
// the item under the pointer reports its click from there.
constexpr UINT kHideAfterRelease = WM_APP + 0x0112;

}  // namespace

// Only the outermost call frees anything: first the retired records, then the menu if its owner
// let go meanwhile. m_menu is not touched after the delete.
PanekitRichMenuImpl::HostCall::~HostCall() {
  if (--m_menu->m_hostCalls > 0) return;
  m_menu->m_retired.clear();
  if (m_menu->m_releasedInCall) delete m_menu;
}

void PanekitRichMenuImpl::release() {
  if (m_hostCalls > 0) {
    m_releasedInCall = true;
    return;
  }
  delete this;
}

bool PanekitRichMenuImpl::initWindow(unsigned manager, IVPDUIFrameEvent* sink, ATL::CMessageMap* map) {
  m_sink = sink;
  // The extra message map sees the window's messages; null adds none.
  if (map != nullptr) addMessageFilter(map, nullptr);
  return PanekitWindowExT::initWindow(manager);
}

int PanekitRichMenuImpl::createMenu(const WCHAR* layoutId, HWND owner) {
  // A null or empty layout id falls back to wtl_menu.
  const WCHAR* layout = layoutId != nullptr && layoutId[0] != 0 ? layoutId : kMenuLayout;
  createWindow(layout, owner, _VP_RECT(), WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  if (!isValid()) return 0;
  const vp::dui::VPDUIView host = findViewByTag(kMenuHostTag);
  // Fails unless the layout has a menu host tagged wtlMenuHost.
  if (host.getViewType() != vp::dui::kViewTypeMenuHost) return 0;
  m_host = host.toMenuHost();
  return 1;
}

PanekitMenuItem PanekitRichMenuImpl::addItem(const WCHAR* layoutId) {
  if (!m_host.isValid()) return PanekitMenuItem();
  // Ids start at 1 and restart after clearMenus; the view gets the same id, which clicks report as
  // itemId.
  const unsigned id = ++m_lastId;
  const vp::dui::VPDUIView view = m_host.addMenu(layoutId, id, -1);
  if (!view.isValid()) return PanekitMenuItem();
  // Records live behind unique_ptrs in a list, so a handle's pointer stays valid while more items
  // are added.
  auto record = std::make_unique<PanekitMenuItemRecord>();
  record->id = id;
  record->view = view;
  m_items.push_back(std::move(record));
  return PanekitMenuItem(m_items.back().get());
}

void PanekitRichMenuImpl::popupMenu(int x, int y, PanekitRichMenu::PopupWay way) {
  if (!m_host.isValid() || !::IsWindow(m_hWnd)) return;
  m_host.updateView();
  int itemWidth = 0;
  int totalHeight = 0;
  std::vector<vp::dui::VPDUIView> shown;
  // Only visible items are sized; an item with no width or height adds nothing.
  for (vp::dui::VPDUIView child = m_host.firstChildView(); child.isValid(); child = m_host.nextChildView(child)) {
    if (!child.isVisible()) continue;
    shown.push_back(child);
    int width = 0;
    int height = 0;
    child.getViewRegion(nullptr, nullptr, &width, &height);
    if (width <= 0 || height <= 0) continue;
    totalHeight += height;
    itemWidth = std::max(itemWidth, width);
  }
  // With nothing visible that has a size, there is no popup.
  if (itemWidth == 0 || totalHeight == 0) return;
  // E.g. visible items 80 and 100 wide, each 20 high: the host gets itemWidth 102, each item
  // fixWidth 100, and the window is 102 by 40.
  itemWidth += kBorder;
  m_host.setAttribute(u"itemWidth", static_cast<long>(itemWidth));
  for (const vp::dui::VPDUIView& child : shown) child.setAttribute(u"fixWidth", static_cast<long>(itemWidth - kBorder));

  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  int left = x;
  // A menu overflowing the right edge moves left to end at the edge, but never left of 0.
  if (x + itemWidth > screenWidth) left = std::max(0, screenWidth - itemWidth);
  int top = y;
  // Opens upward when asked, or when going below would overflow the bottom; e.g. y 1000, height
  // 100 and screen height 1080 with PopupBelowOrAbove give top 900.
  if ((way == PanekitRichMenu::PopupBelowOrAbove && y + totalHeight > screenHeight) ||
      way == PanekitRichMenu::PopupAbove) {
    top = y - totalHeight;
  }
  // Below the screen, the whole menu comes up onto it.
  if (top > screenHeight) top = screenHeight - totalHeight;
  if (top < 0) top = 0;

  ::SetWindowPos(m_hWnd, nullptr, left, top, itemWidth, totalHeight, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // Rechecked after SetWindowPos; if the window no longer exists, nothing more is done.
  if (!::IsWindow(m_hWnd)) return;
  RECT rect {};
  GetWindowRect(m_hWnd, &rect);
  MoveWindow(m_hWnd, left, top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  rootView().updateView();
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  // Focus goes to the menu, so losing it later hides the menu through WM_KILLFOCUS.
  SetFocus(m_hWnd);
}

void PanekitRichMenuImpl::hideMenu() {
  if (::IsWindow(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
}

void PanekitRichMenuImpl::clearMenus() {
  // Ids restart at 1. During a host call the records move to m_retired, so a handle or callback
  // still in use stays valid until the call ends.
  m_lastId = 0;
  if (m_hostCalls > 0) {
    m_retired.splice(m_retired.end(), m_items);
  } else {
    m_items.clear();
  }
  m_host.delChildren();
  m_host.setAttribute(u"itemWidth", static_cast<long>(kClearedItemWidth));
}

BOOL PanekitRichMenuImpl::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT& result,
                                               DWORD messageMapId) {
  if (messageMapId != 0) return FALSE;
  // Counted as a host call, so a clear or release made while handling waits until this returns.
  const HostCall call(this);
  const PanekitHandledFlag handled(m_handled);
  switch (message) {
    case WM_LBUTTONUP:
      // Left unhandled, so the views still get the release and report the click before the posted
      // message hides the menu.
      PostMessageW(window, kHideAfterRelease, 0, 0);
      m_handled = FALSE;
      break;
    case kHideAfterRelease:
    case WM_KILLFOCUS:
      hideMenu();
      break;
    case WM_ACTIVATE:
      // Hidden when the menu window is deactivated or the application loses activation.
      if (LOWORD(wParam) == WA_INACTIVE) hideMenu();
      break;
    case WM_ACTIVATEAPP:
      if (wParam == 0) hideMenu();
      break;
    default:
      m_handled = FALSE;
      break;
  }
  return handled.answer(result);
}

int PanekitRichMenuImpl::onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) {
  using namespace vp::dui;
  const HostCall call(this);
  // Creation and destruction events also go to the base class.
  if (args->eventType == kEventKindView && (args->eventCode == kEventCreated || args->eventCode == kEventDestroyed)) {
    PanekitWindowExT::onEvent(view, args, frame);
  }
  // For a click on the host, the matching item's callback runs with a handle on its record.
  if (args->eventType == kEventKindItemClick && args->viewId == kMenuHostId) {
    const auto found = std::find_if(m_items.begin(), m_items.end(), [args](const std::unique_ptr<PanekitMenuItemRecord>& record) {
      return record->id == args->itemId;
    });
    if (found != m_items.end() && !(*found)->click.isEmpty()) {
      // A copy: the callback may clear the menu, which retires its record.
      const PanekitMenuClick click = (*found)->click;
      click(PanekitMenuItem(found->get()), view, *args);
    }
  }
  // The sink hears every event, also after a click callback; without a sink, -1 is returned.
  return m_sink != nullptr ? m_sink->onEvent(view, args, frame) : -1;
}
