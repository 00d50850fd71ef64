#pragma once
// Walks of the window tree that several calls share: where a window's client area lies on screen,
// whether it shows, and which window lies under a screen point. Internal to the window system.

#include <optional>
#include <vector>

#include "base/WinTypes.h"
#include "user/WindowTable.h"

namespace winport {

inline bool IsChildStyle(LONG_PTR style) { return (style & WS_CHILD) != 0; }

// A point as messages carry it: signed 16-bit words, so that points left of or above a window stay
// negative.
inline LPARAM PackPoint(LONG x, LONG y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

// The screen position of the window's client origin; nothing for an unknown window.
std::optional<POINT> ClientOrigin(HWND window);
// The window itself when it is top-level, else the top-level window that holds it.
HWND TopLevelOf(HWND window);
// True for `ancestor` itself and each window it holds.
bool IsWithin(HWND window, HWND ancestor);
// The window and its parents are visible, and the top-level window is not minimised.
bool IsShown(HWND window);
// The window's client rectangle in its top-level window's client coordinates, cut by the client
// areas of the windows that hold it; empty when nothing of it lies inside.
RECT VisibleRectInTopLevel(HWND window);
// The visible children, bottom first (the later created lies on top).
std::vector<HWND> VisibleChildren(HWND window);
// The calling thread's window under the point: the topmost shown top-level window that holds it
// (layered windows only where their pixels are not transparent), then its deepest visible and
// enabled child there. Null when none.
HWND WindowAtPoint(POINT screen);

}  // namespace winport
