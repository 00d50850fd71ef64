#pragma once
// Where windows are and whether they show: show commands, positions and sizes, coordinates.
// The client area of every window is the whole window (no frame of the system's own). A top-level
// window's rectangle is in screen coordinates, a child's (WS_CHILD) in its parent's client
// coordinates. The calls that change a window work on the owning thread only (else
// ERROR_ACCESS_DENIED); the ones that read work from any thread.

#include "base/WinTypes.h"
#include "user/Messages.h"

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);

// Returns nonzero when the window was visible before. Showing sends WM_SHOWWINDOW and, for the
// commands that activate (all but SW_SHOWNOACTIVATE, SW_SHOWNA, SW_SHOWMINNOACTIVE, SW_MINIMIZE),
// activates the window (WM_ACTIVATE, then the focus). Maximising asks WM_GETMINMAXINFO for the
// position and size (held to a child's limit) and sends WM_SIZE (SIZE_MAXIMIZED) and WM_MOVE;
// minimising sends WM_SIZE (SIZE_MINIMIZED, 0 x 0) and iconifies what shows the window; restoring
// puts the rectangle back (WM_SIZE SIZE_RESTORED, WM_MOVE). The first top-level window shown on a thread starts the GUI
// application (see GuiApplication.h); only the GUI thread's windows show on screen.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);  // the window and all its parents
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);

// Moves and sizes the window (sending WM_MOVE and WM_SIZE for what changed and invalidating it on
// a size change), changes its stacking (HWND_TOP, HWND_TOPMOST, HWND_NOTOPMOST raise; HWND_BOTTOM
// lowers), shows or hides it. HWND_TOPMOST gives the window WS_EX_TOPMOST and HWND_NOTOPMOST takes
// it away: top-most windows stay above all others, on the screen too. Negative sizes count as 0;
// a size or position beyond the window limits is clamped (user/WindowLimits.h).
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// SetWindowPos with a new rectangle and the stacking kept; without `repaint` the window is not
// invalidated.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Raises a top-level window above the others (SetWindowPos with HWND_TOP); children keep their
// place, as they have no stacking of their own here.
BOOL BringWindowToTop(HWND window);
// In screen coordinates, also for child windows.
BOOL GetWindowRect(HWND window, RECT* rect);
// (0, 0, width, height); (0, 0, 0, 0) while minimised.
BOOL GetClientRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
