#pragma once
// Per-thread message queues. Each thread that uses the window system has one queue; any thread may
// post to it. Retrieval order: messages sent from other threads (delivered, never returned), posted
// messages in order, WM_QUIT once the queue holds no posted message, then WM_TIMER for due timers
// (one pending message per timer however long it waits).

#include "base/WinTypes.h"
#include "user/Messages.h"

// Posts to the window's thread; a null window posts a thread message to the calling thread.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure on the window's thread and returns its result. Across threads the
// caller waits, and meanwhile still handles messages other threads send to it.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Waits for a message; 0 for WM_QUIT, -1 for an invalid window filter, else nonzero. A window filter
// of (HWND)-1 takes thread messages only; a range of 0, 0 takes every message. WM_QUIT passes any filter.
BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Key messages are recognised; characters come with the input layer, so no WM_CHAR is made yet.
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
void PostQuitMessage(int exitCode);

// Timers of the calling thread. A null window makes a thread timer with a fresh id.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL KillTimer(HWND window, UINT_PTR id);
