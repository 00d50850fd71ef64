#pragma once
// The thread's active window and what happens to the input windows when a window goes. Internal to
// the window system.

#include "base/WinTypes.h"

namespace winport {

// Makes the top-level window the calling thread's active window: WM_ACTIVATE with WA_INACTIVE to
// the previous one, then WM_ACTIVATE with `how` to it (whose default handling takes the focus);
// raises it and asks the screen to give it the keyboard. Nothing when it is active already.
void ActivateWindow(HWND topLevel, WORD how);
// The window and what it holds stop being the thread's focus, active or capture window.
void ForgetInputWindows(HWND window);
// The screen's keyboard went to another window than the thread's: the active window gets
// WM_ACTIVATE with WA_INACTIVE, with `application` every top-level window of the thread then gets
// WM_ACTIVATEAPP with FALSE, and the focus window WM_KILLFOCUS. No window stays active or focused.
void DeactivateThread(bool application);
// The process has the screen's keyboard again: every top-level window of the thread gets
// WM_ACTIVATEAPP with TRUE; when it comes back after DeactivateThread(true) and no window is active,
// `focusWindow` (the top-level window that has the keyboard, when it is the thread's) is activated.
void ReactivateThread(HWND focusWindow);
// Starts following the Qt application's activation on its (the calling) thread: it becomes the
// raw input above on that thread's queue. Once per application.
void WatchQtActivation();

}  // namespace winport
