#include "user/MessageQueue.h"

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/Time.h"
#include "user/ThreadQueue.h"
#include "user/Window.h"
#include "user/WindowTable.h"

using winport::CurrentThreadId;
using winport::ThreadQueue;
using winport::WindowData;
using winport::WindowTable;

namespace {

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// The window when it exists and belongs to the calling thread; sets the last error otherwise.
std::shared_ptr<WindowData> OwnWindow(HWND window) {
  std::shared_ptr<WindowData> data = WindowTable::instance().find(window);
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  } else if (data->threadId != CurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    data.reset();
  }
  return data;
}

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

}  // namespace

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const MSG posted {window, message, wParam, lParam, GetTickCount(), {}};
  std::shared_ptr<ThreadQueue> queue;
  if (window == nullptr) {
    queue = ThreadQueue::current();
  } else if (const std::shared_ptr<WindowData> data = WindowTable::instance().find(window)) {
    queue = data->queue;
  }
  if (queue == nullptr || !queue->post(posted)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::shared_ptr<WindowData> data = WindowTable::instance().find(window);
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (data->threadId == CurrentThreadId()) return winport::CallWindow(window, message, wParam, lParam);
  return data->queue->send(window, message, wParam, lParam);
}

BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
  if (message == nullptr || (window != nullptr && window != kThreadMessagesOnly && !IsWindow(window))) {
    SetLastError(message == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  ThreadQueue::current()->next(message, window, filterMin, filterMax, true, true);
  return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  return ThreadQueue::current()->next(message, window, filterMin, filterMax, remove, false) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* message) { return message != nullptr && IsKeyMessage(message->message) ? TRUE : FALSE; }

LRESULT DispatchMessageW(const MSG* message) {
  if (message == nullptr) return 0;
  if (message->message == WM_TIMER && message->lParam != 0) {
    // Only the procedure of a live timer runs: a posted WM_TIMER must not name any address it likes.
    const TIMERPROC proc = ThreadQueue::current()->timerProc(message->hwnd, message->wParam);
    if (proc != nullptr && reinterpret_cast<LPARAM>(proc) == message->lParam) {
      proc(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
    }
    return 0;
  }
  if (message->hwnd == nullptr || OwnWindow(message->hwnd) == nullptr) return 0;
  return winport::CallWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) { ThreadQueue::current()->postQuit(exitCode); }

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
  if (window != nullptr && OwnWindow(window) == nullptr) return 0;
  return ThreadQueue::current()->setTimer(window, id, elapse, timerProc);
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  if (ThreadQueue::current()->killTimer(window, id)) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
