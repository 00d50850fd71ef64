#pragma once
// Window classes and windows: registration, creation and destruction with their message sequences,
// the window's long values, text and enabled state, and the default window procedure. Windows
// belong to the thread that creates them.

#include "base/WinTypes.h"
#include "user/Messages.h"

struct HICON__;
using HICON = HICON__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HMENU__;
using HMENU = HMENU__*;

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

// A window class's background brush may name a system colour as its index + 1.
constexpr int COLOR_WINDOW = 5;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;  // accepted, without effect: nothing notifies parents
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;

// GetWindowLongPtrW / SetWindowLongPtrW; indexes from 0 up address the class's extra window bytes.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;

// GetClassLongPtrW / SetClassLongPtrW
constexpr int GCLP_HCURSOR = -12;

// A class given by atom in place of its name.
inline LPCWSTR MAKEINTATOM(ATOM atom) { return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(atom)); }

// Class names compare without regard to the case of A-Z, as on Windows. Errors:
// ERROR_CLASS_ALREADY_EXISTS, ERROR_CLASS_DOES_NOT_EXIST, ERROR_CLASS_HAS_WINDOWS.
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);

namespace winport {

// Registers a class with the procedure and class style once per process, whoever asks first, and
// answers its atom (also when it was there already); 0 when it cannot be registered.
ATOM EnsureWindowClass(LPCWSTR name, WNDPROC procedure, UINT style = 0);

}  // namespace winport
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Sends WM_GETMINMAXINFO, WM_NCCREATE (FALSE aborts), WM_NCCALCSIZE, WM_CREATE (-1 aborts, then the
// window is destroyed), WM_SIZE and WM_MOVE, then shows the window when the style has WS_VISIBLE.
// The client area is the whole window. Popup and child windows take 0 for CW_USEDEFAULT; other
// windows take the work area's top-left corner and three quarters of its size. A size or position
// beyond the window limits is clamped (user/WindowLimits.h). Returns the new handle or null.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Marks the window and all its descendants as dying, then sends WM_DESTROY to the window and then to
// its children, WM_NCDESTROY to the children and then the window. A window already dying is left
// alone (TRUE). Only the owning thread may destroy a window (else ERROR_ACCESS_DENIED).
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);
// The first child window (WS_CHILD, oldest first) with that control id; else null with
// ERROR_CONTROL_ID_NOT_FOUND (ERROR_INVALID_WINDOW_HANDLE for an unknown parent).
HWND GetDlgItem(HWND parent, int id);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

// GWL_STYLE reads WS_VISIBLE, WS_MINIMIZE, WS_MAXIMIZE and WS_DISABLED as the window's state.
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
// GCLP_HCURSOR only (else ERROR_INVALID_INDEX): the class cursor that DefWindowProcW sets.
ULONG_PTR GetClassLongPtrW(HWND window, int index);
ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value);

// Sends WM_SETTEXT; a top-level window's text is also the title of what shows it.
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Sends WM_ENABLE on a change; disabling the window with the focus (or holding it) takes the focus
// away. Returns nonzero when the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

// WM_NCCREATE: TRUE. WM_CLOSE: destroys the window. WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH: the
// window's text. WM_SETICON, WM_GETICON: the window's icons. WM_NCHITTEST: HTCLIENT inside the
// window, HTNOWHERE outside. WM_SETCURSOR: a child asks its parent first; then the class cursor in
// the client area, the sizing cursors on the borders (HTLEFT to HTBOTTOMRIGHT), the arrow
// elsewhere. WM_NCLBUTTONDOWN on the caption or a border: WM_SYSCOMMAND SC_MOVE or SC_SIZE, which
// runs the modal move or size loop. WM_NCLBUTTONDBLCLK on the caption of a window with
// WS_MAXIMIZEBOX: maximises or restores. WM_SYSCOMMAND: move, size, minimise, maximise, restore,
// close. WM_ACTIVATE: an activated window takes the focus unless it holds it. WM_PAINT: validates.
// WM_ERASEBKGND: fills with the class's COLOR_WINDOW background. WM_MOUSEWHEEL: a child passes it
// to its parent. Everything else gives 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
