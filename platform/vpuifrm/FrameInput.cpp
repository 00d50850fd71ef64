/*
 * Turns pointer messages into view states and events. hitTest asks the host for the view under the
 * point and walks outward to choose caption or client. moved, pressed and released update the
 * hover, hover-item and pressed handles, then recompute every button's state across the whole view
 * tree. A release over the view that was pressed is a click: clickItem handles a view inside an
 * item, and any other click raises an event and, when no sink took it, sends the button's system
 * command. Views are kept only as handles and looked up again after each raise.
 */
#include "vpuifrm/FrameInput.h"

#include "user/Input.h"
#include "user/MessageQueue.h"
#include "user/Placement.h"
#include "vpuifrm/FrameHost.h"
#include "vpuifrm/ViewRegistry.h"

namespace vp {
namespace dui {

namespace {

// Views that take the pointer themselves, even inside a caption.
bool TakesPointer(const View& view) {
  // These kinds end hitTest's outward walk, so they keep getting client clicks even inside a
  // caption view.
  return view.kind() == ViewKind::Button || view.kind() == ViewKind::TabItem || view.kind() == ViewKind::Real;
}

// Maximize toggles: when the window is already zoomed it gives SC_RESTORE. None gives 0.
WPARAM SysCommandOf(SysCommand command, HWND window) {
  switch (command) {
    case SysCommand::Close: return SC_CLOSE;
    case SysCommand::Minimize: return SC_MINIMIZE;
    case SysCommand::Maximize: return IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE;
    case SysCommand::None: break;
  }
  return 0;
}

// The tag of the clicked view or of the nearest tagged view holding it, inside the item.
std::u16string ClickTag(const View& item, const View& clicked) {
  // The walk stops below the item's parent, so the item's own tag is the last one tried. For
  // example, an untagged icon inside a tagged row inside the item gives the row's tag.
  for (const View* view = &clicked; view != nullptr && view != item.parent(); view = view->parent()) {
    if (!view->tag.empty()) return view->tag;
  }
  return {};
}

}  // namespace

LRESULT FrameInput::hitTest(HWND window, LPARAM screenPoint) const {
  POINT point {GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
  ScreenToClient(window, &point);
  RECT client {};
  GetClientRect(window, &client);
  // The client rectangle's right and bottom are exclusive: in a 200 by 100 client, x = 200 is
  // already outside.
  if (point.x < 0 || point.y < 0 || point.x >= client.right || point.y >= client.bottom) return HTNOWHERE;
  // The first pointer-taking view met on the way out gives HTCLIENT, even when a caption view
  // holds it.
  for (const View* view = m_host.viewAt(point); view != nullptr; view = view->parent()) {
    if (TakesPointer(*view)) break;
    if (view->style.caption) return HTCAPTION;
  }
  return HTCLIENT;
}

void FrameInput::moved(POINT point) {
  View* under = m_host.viewAt(point);
  m_hover = under != nullptr ? under->handle() : 0;
  View* item = under != nullptr ? under->itemOf() : nullptr;
  const unsigned itemHandle = item != nullptr ? item->handle() : 0;
  // Only a change of hover item touches draw states. setDrawState may reach sinks, so each item is
  // found afresh by handle.
  if (itemHandle != m_hoverItem) {
    const unsigned left = m_hoverItem;
    m_hoverItem = itemHandle;
    // Selected items keep their state; the others show the pointer over them.
    if (View* old = ViewRegistry::find(left); old != nullptr && old->drawState == kDrawStateHover) {
      m_host.setDrawState(*old, kDrawStateNormal);
    }
    if (View* now = ViewRegistry::find(itemHandle); now != nullptr && now->drawState == kDrawStateNormal) {
      m_host.setDrawState(*now, kDrawStateHover);
    }
  }
  // This runs on every move, because the hovered button can change while the hover item stays the
  // same.
  setButtonStates();
}

void FrameInput::pressed(HWND window, POINT point) {
  View* under = m_host.viewAt(point);
  m_pressed = under != nullptr ? under->handle() : 0;
  m_hover = m_pressed;
  // Capture makes the release arrive even when the pointer has left the window.
  SetCapture(window);
  setButtonStates();
}

void FrameInput::released(POINT point) {
  const unsigned pressed = m_pressed;
  // The press is cleared before the states are set, so the button loses its pressed look. A press
  // on empty space (handle 0) never clicks.
  m_pressed = 0;
  ReleaseCapture();
  View* under = m_host.viewAt(point);
  m_hover = under != nullptr ? under->handle() : 0;
  setButtonStates();
  if (pressed != 0 && pressed == m_hover) click(pressed);
}

void FrameInput::captureLost() {
  m_pressed = 0;
  setButtonStates();
}

void FrameInput::setButtonStates() {
  if (View* root = m_host.root()) applyButtonStates(*root);
}

void FrameInput::applyButtonStates(View& view) {
  if (view.kind() == ViewKind::Button) {
    ButtonState state = ButtonState::Normal;
    if (view.handle() == m_pressed) {
      // A pressed button shows Pressed only while the pointer is over it; moved off, it shows
      // Normal, not Hover.
      state = m_hover == m_pressed ? ButtonState::Pressed : ButtonState::Normal;
    } else if (view.handle() == m_hover && m_pressed == 0) {
      state = ButtonState::Hover;
    }
    if (state != view.buttonState) {
      view.buttonState = state;
      // The host repaints only when a state really changed, and without a new layout.
      m_host.changed(false);
    }
  }
  for (const std::unique_ptr<View>& child : view.children()) applyButtonStates(*child);
}

void FrameInput::click(unsigned handle) {
  View* clicked = ViewRegistry::find(handle);
  // A view removed since the press gives no click.
  if (clicked == nullptr) return;
  if (View* item = clicked->itemOf()) {
    clickItem(*item, *clicked);
    return;
  }
  FrameEvent event;
  event.code = kEventClick;
  const HWND window = m_host.window();
  // The window and command are read before raise, because a sink may delete the view or destroy
  // the window.
  const SysCommand command = clicked->kind() == ViewKind::Button ? clicked->style.sysCommand : SysCommand::None;
  if (m_host.raise(handle, *clicked, event) == 0 || command == SysCommand::None) return;
  // IsWindow guards against a sink that destroyed the window during the event.
  if (IsWindow(window)) SendMessageW(window, WM_SYSCOMMAND, SysCommandOf(command, window), 0);
}

void FrameInput::clickItem(View& item, View& clicked) {
  View* host = item.parent();
  if (host == nullptr) return;
  const unsigned itemHandle = item.handle();
  // Both handles are kept because raise may delete the item or the host.
  const unsigned hostHandle = host->handle();
  FrameEvent event;
  event.kind = kEventKindItemClick;
  event.itemIndex = host->indexOf(&item);
  event.itemId = item.id;
  event.clickTag = ClickTag(item, clicked);
  // The event is about the item, but it comes from the host, which fills the event's view id for
  // kind 4.
  m_host.raise(itemHandle, *host, event);
  // A tab clicked is selected, unless a sink removed it or selected it meanwhile.
  View* stillItem = ViewRegistry::find(itemHandle);
  View* stillHost = ViewRegistry::find(hostHandle);
  // The item must still be a child of the same host.
  if (stillItem == nullptr || stillHost == nullptr || stillItem->parent() != stillHost) return;
  if (stillHost->kind() == ViewKind::TabHost && stillHost->selectedItem != itemHandle) {
    m_host.selectTab(*stillHost, *stillItem);
  }
}

}  // namespace dui
}  // namespace vp
