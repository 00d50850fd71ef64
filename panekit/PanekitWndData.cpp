/*
 * Close-timer handling: the timer fires once, destroys the owner and is consumed; WM_DESTROY stops
 * a pending timer and passes on.
 */
#include "PanekitWndData.h"

#include "PanekitWnd.h"
#include "user/MessageQueue.h"

BOOL PanekitWndData::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT& result,
                                          DWORD messageMapId) {
  if (messageMapId != 0) return FALSE;
  if (message == WM_TIMER && wParam == kCloseTimer) {
    KillTimer(window, kCloseTimer);
    timerRunning = false;
    owner->destroyWindow();
    result = 0;
    return TRUE;
  }
  if (message == WM_DESTROY && timerRunning) {
    KillTimer(window, kCloseTimer);
    timerRunning = false;
  }
  return FALSE;
}
