/*
 * Walks the window hierarchy to find origins, top-level windows, ancestry, visibility, clipped
 * rectangles and the window under a screen point. Each step takes a fresh snapshot from
 * WindowTable, so a walk sees records one at a time rather than as a single consistent state. A
 * missing record anywhere on the way ends the walk with an empty answer. Walks going up stop at
 * the first window that IsChildStyle rejects or that has no parent, and treat it as the top-level
 * window.
 */
#include "user/WindowTree.h"

#include <algorithm>

#include "user/ThreadQueue.h"
#include "user/WindowSurface.h"

namespace winport {

namespace {

bool Contains(const RECT& rect, POINT point) {
  // Right and bottom edges are exclusive, as in RECT.
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT result {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  // Disjoint rectangles become all-zero, so later emptiness checks agree.
  if (IsRectEmptyArea(result)) result = RECT {};
  return result;
}

RECT Offset(RECT rect, LONG dx, LONG dy) {
  return RECT {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// The deepest visible and enabled child under a point given in the window's client coordinates.
HWND DeepestChildAt(HWND window, POINT client) {
  const std::vector<HWND> children = VisibleChildren(window);
  // Children later in the list are tried first and win where siblings overlap.
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    const std::optional<WindowData> data = WindowTable::instance().snapshot(*child);
    if (!data || (data->style & WS_DISABLED) != 0 || !Contains(data->rect, client)) continue;
    // Recurses with the point moved into the child's client coordinates; when no child holds the
    // point, the window itself is the answer.
    return DeepestChildAt(*child, POINT {client.x - data->rect.left, client.y - data->rect.top});
  }
  return window;
}

}  // namespace

std::optional<POINT> ClientOrigin(HWND window) {
  POINT origin {};
  for (HWND current = window;;) {
    const std::optional<WindowData> data = WindowTable::instance().snapshot(current);
    if (!data) return std::nullopt;
    origin.x += data->rect.left;
    origin.y += data->rect.top;
    // Each child's rect is relative to its parent's client area, so summing the offsets gives
    // screen coordinates; e.g. a top-level window at (100,50) and a child at (10,5) give (110,55).
    if (!IsChildStyle(data->style) || data->parent == nullptr) return origin;
    current = data->parent;
  }
}

HWND TopLevelOf(HWND window) {
  for (HWND current = window;;) {
    const std::optional<WindowData> data = WindowTable::instance().snapshot(current);
    if (!data) return nullptr;
    if (!IsChildStyle(data->style) || data->parent == nullptr) return current;
    current = data->parent;
  }
}

bool IsWithin(HWND window, HWND ancestor) {
  for (HWND current = window; current != nullptr;) {
    if (current == ancestor) return true;
    const std::optional<WindowData> data = WindowTable::instance().snapshot(current);
    // A window that IsChildStyle rejects ends the walk, so a parent field holding an owner does
    // not count as ancestry.
    if (!data || !IsChildStyle(data->style)) return false;
    current = data->parent;
  }
  return false;
}

bool IsShown(HWND window) {
  for (HWND current = window;;) {
    const std::optional<WindowData> data = WindowTable::instance().snapshot(current);
    if (!data || (data->style & WS_VISIBLE) == 0) return false;
    // Every window on the way must be WS_VISIBLE, and only the top-level window's minimised state
    // hides the whole tree.
    if (!IsChildStyle(data->style) || data->parent == nullptr) return (data->style & WS_MINIMIZE) == 0;
    current = data->parent;
  }
}

RECT VisibleRectInTopLevel(HWND window) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  if (!data) return RECT {};
  // Starts as the window's own client-sized rectangle at 0,0, then is shifted and clipped once at
  // each level.
  RECT visible {0, 0, data->rect.right - data->rect.left, data->rect.bottom - data->rect.top};
  for (HWND current = window;;) {
    const std::optional<WindowData> node = WindowTable::instance().snapshot(current);
    if (!node) return RECT {};
    if (!IsChildStyle(node->style) || node->parent == nullptr) return visible;
    // Into the parent's client coordinates, then cut by the parent's client area.
    visible = Offset(visible, node->rect.left, node->rect.top);
    const std::optional<WindowData> parent = WindowTable::instance().snapshot(node->parent);
    if (!parent) return RECT {};
    visible = Intersect(visible, RECT {0, 0, parent->rect.right - parent->rect.left,
                                       parent->rect.bottom - parent->rect.top});
    // Once it is clipped away nothing can bring it back, so the walk stops early.
    if (IsRectEmptyArea(visible)) return RECT {};
    current = node->parent;
  }
}

std::vector<HWND> VisibleChildren(HWND window) {
  std::vector<HWND> visible;
  for (HWND child : WindowTable::instance().childrenOf(window)) {
    const std::optional<WindowData> data = WindowTable::instance().snapshot(child);
    // The child-style check drops entries in the list that IsChildStyle rejects.
    if (data && IsChildStyle(data->style) && (data->style & WS_VISIBLE) != 0) visible.push_back(child);
  }
  return visible;
}

HWND WindowAtPoint(POINT screen) {
  const DWORD thread = CurrentThreadId();
  // Top-level windows are tried from the front, so the first hit is the frontmost window; windows
  // of other threads are skipped as if absent.
  for (HWND top : WindowTable::instance().topLevelsInZOrder()) {
    const std::optional<WindowData> data = WindowTable::instance().snapshot(top);
    if (!data || data->threadId != thread || !IsShown(top) || !Contains(data->rect, screen)) continue;
    const POINT client {screen.x - data->rect.left, screen.y - data->rect.top};
    const HWND found = DeepestChildAt(top, client);
    // A layered window lets the pointer through where it shows nothing, as its mask does on screen.
    const bool transparent = data->surface == nullptr || data->surface->alphaAt(client) == 0;
    // Clicks pass through only on the layered window itself; a hit on one of its children stands
    // whatever the alpha. A window with no surface yet counts as transparent.
    if ((data->exStyle & WS_EX_LAYERED) != 0 && found == top && transparent) continue;
    return found;
  }
  return nullptr;
}

}  // namespace winport
