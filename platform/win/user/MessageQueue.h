#pragma once
// Per-thread message queues. Each thread that uses the window system has one queue; any thread may
// post to it. Retrieval order: messages sent from other threads (delivered, never returned), posted
// messages in order, WM_QUIT once the queue holds no posted message, input (see Input.h), WM_PAINT
// for visible windows with an update region (never removed: painting validates), then WM_TIMER for
// due timers (one pending message per timer however long it waits). On the GUI thread, pending Qt
// events run first: always in PeekMessageW, in GetMessageW when Qt last ran 10 ms ago or more.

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
// Nonzero for key messages. WM_KEYDOWN (WM_SYSKEYDOWN) posts one WM_CHAR (WM_SYSCHAR) per UTF-16
// unit the key press typed, with the key message's lParam: the text Qt reported for it, else (for a
// key message that input did not make) the character of a letter, digit, space, return,
// backspace, tab or escape key under the current Shift and Caps Lock state.
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
void PostQuitMessage(int exitCode);

// Timers of the calling thread. A null window makes a thread timer with a fresh id.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL KillTimer(HWND window, UINT_PTR id);

namespace winport {

// Tests of timer users: while set, every SetTimer fails with ERROR_NOT_ENOUGH_MEMORY and returns 0.
void FailSetTimerForTesting(bool fail);

}  // namespace winport
