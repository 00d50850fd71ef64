/*
 * Covers a parent window with a layered mask window built from the "wtl_mash_wnd" layout. The mask
 * is sized to the parent's screen rectangle at creation, and UpdateWnd fits it to the parent
 * again.
 */
#include "PanekitMaskWnd.h"

#include "user/Placement.h"
#include "user/Window.h"

PanekitMaskWnd::PanekitMaskWnd() = default;

PanekitMaskWnd::~PanekitMaskWnd() = default;

int PanekitMaskWnd::createWindow(HWND parent, DWORD style, DWORD) {
  RECT over {0, 0, 0, 0};
  // If the parent's rectangle cannot be read, the mask is created with an empty rectangle.
  if (!GetWindowRect(parent, &over)) over = RECT {0, 0, 0, 0};
  const _VP_RECT rect {over.left, over.top, over.right, over.bottom};
  return VPDUIWindow::createWindow(u"wtl_mash_wnd", parent, rect, style, WS_EX_LAYERED) != nullptr ? 1 : 0;
}

int PanekitMaskWnd::UpdateWnd() {
  const HWND mask = getHWND();
  if (!isValid() || !IsWindow(mask)) return 0;
  const HWND parent = GetParent(mask);
  RECT over {};
  // Returns 0 when the mask, its parent or the parent's rectangle is unavailable.
  if (!IsWindow(parent) || !GetWindowRect(parent, &over)) return 0;
  return SetWindowPos(mask, nullptr, over.left, over.top, over.right - over.left, over.bottom - over.top, 0) ? 1 : 0;
}
