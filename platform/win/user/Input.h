#pragma once
// Mouse capture, keyboard focus, the active window and the key state of the calling thread.
// Input that Qt delivers to a shown window is recorded raw on the owning thread's queue and becomes
// messages when that thread retrieves it: WM_NCHITTEST and WM_SETCURSOR go first to the window
// under the pointer (not while a window has the capture); HTCLIENT gives the client message with a
// client point, any other code the WM_NC* message with the code in wParam and the screen point.
// Client double clicks come only to classes with CS_DBLCLKS; a press activates its window. Keys go
// to the focus window (else, as WM_SYSKEY*, to the active window); TranslateMessage posts WM_CHAR.

#include "base/WinTypes.h"
#include "user/Messages.h"

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;

// The window that gets all mouse input of this thread until released; sends WM_CAPTURECHANGED to
// the window that loses it. Returns the previous capture window. X delivers a drag outside the
// window while a button is held, so captured input reaches beyond the window only then.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Sends WM_KILLFOCUS to the window losing the focus and WM_SETFOCUS to the one taking it, after
// activating its top-level window when that is not active. Null takes the focus away. A window of
// another thread is refused (null, ERROR_ACCESS_DENIED). Returns the previous focus window.
HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetActiveWindow();
// Activates the top-level window of `window` (a window of this thread) as a click would, without
// raising anything when it is active already. Returns the previously active window; null (with
// the last error set) for null, a stale handle or another thread's window.
HWND SetActiveWindow(HWND window);

// The key's state as of the last input message this thread retrieved: bit 15 down, bit 0 toggled.
SHORT GetKeyState(int virtualKey);

namespace winport {

// Tests: sets the calling thread's state of one key as GetKeyState reports it (0x8000 down, 1 toggled).
void SetKeyStateForTesting(int virtualKey, SHORT state);

}  // namespace winport
