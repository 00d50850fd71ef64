/*
 * Handles windows' show states, positions, sizes and stacking order, and converts between client
 * and screen coordinates. Each change writes the WindowData record in WindowTable first, then has
 * the window's presenter follow, then sends WM_SIZE and WM_MOVE. IsWindow is checked after every
 * send, because a handler may destroy the window. For children, the part of the top-level picture
 * they cover before and after the change is presented again. Maximised sizes come from
 * MinMaxInfoOf, which sends WM_GETMINMAXINFO, and restoreRect holds the normal rectangle across
 * minimised and maximised states.
 */
#include "user/Placement.h"

#include <algorithm>
#include <optional>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "user/Activation.h"
#include "user/Input.h"
#include "user/MessageQueue.h"
#include "user/MinMaxInfo.h"
#include "user/Painting.h"
#include "user/Screens.h"
#include "user/ThreadQueue.h"
#include "user/WindowLimits.h"
#include "user/WindowPresenter.h"
#include "user/WindowSurface.h"
#include "user/WindowTable.h"
#include "user/WindowTree.h"

using winport::WindowData;
using winport::WindowPresenter;
using winport::WindowTable;

namespace {

enum class ShowState { Normal, Minimised, Maximised };

// If both bits are set, minimised wins.
ShowState StateOf(LONG_PTR style) {
  if ((style & WS_MINIMIZE) != 0) return ShowState::Minimised;
  if ((style & WS_MAXIMIZE) != 0) return ShowState::Maximised;
  return ShowState::Normal;
}


// Adds (sign 1) or takes away (sign -1) the window's client origin.
BOOL OffsetByClientOrigin(HWND window, POINT* point, int sign) {
  // The window is checked before the point, so a bad window with a null point reports
  // ERROR_INVALID_WINDOW_HANDLE.
  const std::optional<POINT> origin = winport::ClientOrigin(window);
  if (!origin) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  point->x += sign * origin->x;
  point->y += sign * origin->y;
  return TRUE;
}

// The width and height of the rectangle, packed with PackPoint for WM_SIZE's lParam.
LPARAM SizeOf(const RECT& rect) { return winport::PackPoint(rect.right - rect.left, rect.bottom - rect.top); }

// The part of the top-level window's picture that the child covers, before and after a change.
RECT CoveredArea(HWND window) { return winport::IsShown(window) ? winport::VisibleRectInTopLevel(window) : RECT {}; }

// A child's picture changed place or visibility: draws its top-level window's area again.
void PresentArea(HWND window, const RECT& area) {
  if (winport::IsRectEmptyArea(area)) return;
  if (WindowPresenter* presenter = WindowPresenter::find(winport::TopLevelOf(window))) presenter->present(area);
}

// Changes state and rectangle, then tells the window: WM_SIZE with the size type, then WM_MOVE.
void ApplyState(HWND window, ShowState state, const RECT& rect, WPARAM sizeType) {
  // Both state bits are cleared before one is set, so the states exclude each other.
  WindowTable::instance().update(window, [&](WindowData& data) {
    data.style &= ~static_cast<LONG_PTR>(WS_MINIMIZE | WS_MAXIMIZE);
    if (state == ShowState::Minimised) data.style |= WS_MINIMIZE;
    if (state == ShowState::Maximised) data.style |= WS_MAXIMIZE;
    data.rect = rect;
  });
  if (WindowPresenter* presenter = WindowPresenter::find(window)) presenter->followGeometry();
  // A minimised window reports a size of 0 and gets no WM_MOVE.
  SendMessageW(window, WM_SIZE, sizeType, state == ShowState::Minimised ? 0 : SizeOf(rect));
  if (state != ShowState::Minimised && IsWindow(window)) SendMessageW(window, WM_MOVE, 0, winport::PackPoint(rect.left, rect.top));
  // The whole client area is invalidated with an erase.
  if (IsWindow(window)) InvalidateRect(window, nullptr, TRUE);
}

void Minimise(HWND window, const WindowData& data) {
  if (StateOf(data.style) == ShowState::Minimised) return;
  // The normal rectangle survives a stay in the maximised state.
  if (StateOf(data.style) == ShowState::Normal) {
    // The rectangle is saved only from the normal state. For example, after going from normal to
    // maximised to minimised, restoreRect still holds the rectangle from before maximising.
    WindowTable::instance().update(window, [](WindowData& d) { d.restoreRect = d.rect; });
  }
  // Minimising keeps the rectangle the window already has.
  ApplyState(window, ShowState::Minimised, data.rect, SIZE_MINIMIZED);
}

void Maximise(HWND window, const WindowData& data) {
  if (StateOf(data.style) == ShowState::Maximised) return;
  if (StateOf(data.style) == ShowState::Normal) {
    WindowTable::instance().update(window, [](WindowData& d) { d.restoreRect = d.rect; });
  }
  // A maximised window may be as large as it asks (a little larger than its screen, say), within a
  // child's limit.
  const MINMAXINFO limits = winport::MinMaxInfoOf(window);
  // For example, a primary work area of {0,0,1920,1040} gives a position of (0,0) and a size of
  // 1920 x 1040, unless WM_GETMINMAXINFO changed them.
  const RECT rect = winport::LimitedWindowRect(winport::SizeLimit {}, limits.ptMaxPosition.x, limits.ptMaxPosition.y,
                                               limits.ptMaxSize.x, limits.ptMaxSize.y);
  ApplyState(window, ShowState::Maximised, rect, SIZE_MAXIMIZED);
}

void Restore(HWND window, const WindowData& data) {
  if (StateOf(data.style) == ShowState::Normal) return;
  ApplyState(window, ShowState::Normal, data.restoreRect, SIZE_RESTORED);
}

// HWND_TOPMOST and HWND_NOTOPMOST put the window into the top-most group or take it out.
void SetTopmost(HWND window, bool topmost) {
  WindowTable::instance().update(window, [topmost](WindowData& d) {
    // Only the WS_EX_TOPMOST bit changes; every other extended style is kept.
    d.exStyle = topmost ? (d.exStyle | WS_EX_TOPMOST) : (d.exStyle & ~static_cast<LONG_PTR>(WS_EX_TOPMOST));
  });
  if (WindowPresenter* presenter = WindowPresenter::find(window)) presenter->followStyle();
}

void ShowOnScreen(HWND window, bool minimised) {
  WindowPresenter* presenter = WindowPresenter::obtain(window);
  // Without a presenter nothing appears on screen.
  if (presenter == nullptr) return;
  presenter->followGeometry();
  if (minimised) {
    presenter->showMinimized();
  } else if ((presenter->windowState() & Qt::WindowMinimized) != 0 || !presenter->isVisible()) {
    presenter->showNormal();
  }
}

}  // namespace

namespace winport {

MINMAXINFO DefaultMinMaxInfo() {
  MINMAXINFO limits {};
  // Creating a window must not start the GUI application: only the screens known so far count.
  const std::vector<ScreenInfo> screens = Screens(false);
  // With no known screen the work area is empty, so a maximised window gets 0 x 0.
  const RECT workArea = screens.empty() ? RECT {} : screens.front().available;
  const RECT desktop = VirtualScreenRect();
  limits.ptMaxSize = POINT {workArea.right - workArea.left, workArea.bottom - workArea.top};
  limits.ptMaxPosition = POINT {workArea.left, workArea.top};
  // The tracking limits run from 1 x 1 to the size of the whole virtual screen.
  limits.ptMinTrackSize = POINT {1, 1};
  limits.ptMaxTrackSize = POINT {desktop.right - desktop.left, desktop.bottom - desktop.top};
  return limits;
}

MINMAXINFO MinMaxInfoOf(HWND window) {
  MINMAXINFO limits = DefaultMinMaxInfo();
  // The handler edits the limits in place through the pointer in lParam; unhandled, the defaults
  // stay.
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  return limits;
}

}  // namespace winport

BOOL ShowWindow(HWND window, int command) {
  const std::optional<WindowData> data = winport::OwnWindow(window);
  if (!data) return FALSE;
  // The result reports this earlier visibility, not the outcome of the command.
  const bool wasVisible = (data->style & WS_VISIBLE) != 0;
  const bool child = winport::IsChildStyle(data->style);

  if (command == SW_HIDE) {
    // Hiding a hidden window sends nothing and returns FALSE.
    if (!wasVisible) return FALSE;
    // This is taken before WS_VISIBLE is cleared, because CoveredArea gives nothing for a hidden
    // window.
    const RECT covered = child ? CoveredArea(window) : RECT {};
    SendMessageW(window, WM_SHOWWINDOW, FALSE, 0);
    WindowTable::instance().update(window, [](WindowData& d) { d.style &= ~static_cast<LONG_PTR>(WS_VISIBLE); });
    if (WindowPresenter* presenter = WindowPresenter::find(window)) presenter->hide();
    PresentArea(window, covered);
    return TRUE;
  }
  // SW_HIDE was handled above; any command outside this range is refused.
  if (command < SW_SHOWNORMAL || command > SW_SHOWDEFAULT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  // The application starts before a maximised window asks for the work area.
  if (!child) WindowPresenter::obtain(window);
  if (!wasVisible) {
    SendMessageW(window, WM_SHOWWINDOW, TRUE, 0);
    WindowTable::instance().update(window, [](WindowData& d) { d.style |= WS_VISIBLE; });
  }
  const std::optional<WindowData> current = WindowTable::instance().snapshot(window);
  // The WM_SHOWWINDOW handler may have destroyed the window.
  if (!current) return wasVisible ? TRUE : FALSE;
  switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: Minimise(window, *current); break;
    case SW_SHOWMAXIMIZED: Maximise(window, *current); break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT: Restore(window, *current); break;
    // Other commands in range keep the current state.
    default: break;
  }
  if (!IsWindow(window)) return wasVisible ? TRUE : FALSE;
  if (!wasVisible) {
    // A newly shown window is invalidated as a whole.
    InvalidateRect(window, nullptr, TRUE);
    // A child's surface still holds its last picture: it shows at once, and again once repainted.
    if (child) PresentArea(window, CoveredArea(window));
  }
  if (!child) ShowOnScreen(window, IsIconic(window) != FALSE);

  // For example, SW_SHOW activates and SW_SHOWNA does not. Children are never activated here.
  const bool activates = command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE &&
                         command != SW_MINIMIZE;
  if (activates && !child && IsWindow(window)) winport::ActivateWindow(window, WA_ACTIVE);
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
  for (HWND current = window;;) {
    // A window is visible only if it and each parent up the chain of child-style windows has
    // WS_VISIBLE; a window that is not child-style, or has no parent, ends the walk.
    const std::optional<WindowData> data = WindowTable::instance().snapshot(current);
    if (!data || (data->style & WS_VISIBLE) == 0) return FALSE;
    if (!winport::IsChildStyle(data->style) || data->parent == nullptr) return TRUE;
    current = data->parent;
  }
}

BOOL IsIconic(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_MINIMIZE) != 0 ? TRUE : FALSE; }

BOOL IsZoomed(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_MAXIMIZE) != 0 ? TRUE : FALSE; }

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  const std::optional<WindowData> data = winport::OwnWindow(window);
  if (!data) return FALSE;
  const bool child = winport::IsChildStyle(data->style);
  const bool moving = (flags & SWP_NOMOVE) == 0;
  const bool sizing = (flags & SWP_NOSIZE) == 0;
  const RECT& old = data->rect;
  const int oldWidth = old.right - old.left;
  const int oldHeight = old.bottom - old.top;
  // A new size is held to the limit (a maximised window's as when it was maximised); a window not
  // resized keeps the size it has.
  const winport::SizeLimit limit =
      !sizing ? winport::SizeLimit {oldWidth, oldHeight, static_cast<long long>(oldWidth) * oldHeight}
      : (data->style & WS_MAXIMIZE) != 0 ? winport::SizeLimit {}
                                         : winport::WindowSizeLimit(data->style);
  const RECT rect = winport::LimitedWindowRect(limit, moving ? x : old.left, moving ? y : old.top,
                                               sizing ? width : oldWidth, sizing ? height : oldHeight);
  // The comparison is made against the limited rectangle, so a request clamped back to the current
  // rectangle sends no messages.
  const bool moved = rect.left != data->rect.left || rect.top != data->rect.top;
  const bool sized = rect.right - rect.left != data->rect.right - data->rect.left ||
                     rect.bottom - rect.top != data->rect.bottom - data->rect.top;

  if (moved || sized) {
    // Taken before the rectangle changes, so the area the child leaves is repainted.
    const RECT before = child ? CoveredArea(window) : RECT {};
    WindowTable::instance().update(window, [&rect](WindowData& d) { d.rect = rect; });
    if (WindowPresenter* presenter = WindowPresenter::find(window)) presenter->followGeometry();
    if (sized) {
      // The size type follows the maximised bit as it stands now.
      const WPARAM sizeType = IsZoomed(window) ? SIZE_MAXIMIZED : SIZE_RESTORED;
      SendMessageW(window, WM_SIZE, sizeType, SizeOf(rect));
      if ((flags & SWP_NOREDRAW) == 0 && IsWindow(window)) InvalidateRect(window, nullptr, TRUE);
    }
    if (moved && IsWindow(window)) SendMessageW(window, WM_MOVE, 0, winport::PackPoint(rect.left, rect.top));
    // For example, a child moved to the right presents both its old and its new place.
    if (child && IsWindow(window)) PresentArea(window, winport::UnionRect(before, CoveredArea(window)));
  }
  if (!IsWindow(window)) return TRUE;

  // Stacking order applies only to top-level windows.
  if ((flags & SWP_NOZORDER) == 0 && !child) {
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) SetTopmost(window, insertAfter == HWND_TOPMOST);
    // HWND_TOPMOST and HWND_NOTOPMOST also raise the window.
    if (insertAfter == HWND_BOTTOM) {
      WindowTable::instance().lower(window);
      if (WindowPresenter* presenter = WindowPresenter::find(window)) presenter->lowerOnScreen();
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
      WindowTable::instance().raise(window);
      if (WindowPresenter* presenter = WindowPresenter::find(window)) presenter->raiseOnScreen();
    }
  }
  // With SWP_NOACTIVATE the window is shown without being activated.
  if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(window, (flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNA : SW_SHOW);
  if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(window, SW_HIDE);
  return TRUE;
}

// With repaint false, SWP_NOREDRAW skips the invalidation after a resize.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND window) { return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowRect(HWND window, RECT* rect) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  // The window rectangle has the same size as the client area, so it starts at the client origin.
  // For example, origin (200,150) and a 100 x 50 window give {200,150,300,200}.
  const std::optional<POINT> origin = winport::ClientOrigin(window);
  if (!data || !origin) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = RECT {origin->x, origin->y, origin->x + (data->rect.right - data->rect.left),
                origin->y + (data->rect.bottom - data->rect.top)};
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  if (!data) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = RECT {};
  // A minimised window reports an empty client rectangle.
  if ((data->style & WS_MINIMIZE) == 0) {
    rect->right = data->rect.right - data->rect.left;
    rect->bottom = data->rect.bottom - data->rect.top;
  }
  return TRUE;
}

// Client to screen adds the origin, and ScreenToClient below subtracts it.
BOOL ClientToScreen(HWND window, POINT* point) { return OffsetByClientOrigin(window, point, 1); }

BOOL ScreenToClient(HWND window, POINT* point) { return OffsetByClientOrigin(window, point, -1); }
