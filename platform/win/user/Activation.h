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

}  // namespace winport
