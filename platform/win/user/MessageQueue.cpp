/*
 * Implements the message API on top of per-thread queues. Posts find the target queue through the
 * window table, or the calling thread's own queue for a null window. Sends call the procedure
 * directly on the owning thread and go through the target queue otherwise. Retrieval, timers and
 * quit all act on the calling thread's queue. TranslateMessage reads the input state that key
 * routing left in that queue.
 */
#include "user/MessageQueue.h"

#include <atomic>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/Time.h"
#include "user/Input.h"
#include "user/KeyCodes.h"
#include "user/ThreadQueue.h"
#include "user/Window.h"
#include "user/WindowTable.h"

using winport::CurrentThreadId;
using winport::ThreadQueue;
using winport::WindowData;
using winport::WindowTable;

namespace {

// Atomic so a test on any thread can flip it while other threads call SetTimer.
std::atomic<bool> g_failSetTimer {false};

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

}  // namespace

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Stamped with the tick count at posting; the point stays zero.
  const MSG posted {window, message, wParam, lParam, GetTickCount(), {}};
  std::shared_ptr<ThreadQueue> queue;
  if (window == nullptr) {
    queue = ThreadQueue::current();
  } else if (const std::shared_ptr<WindowData> data = WindowTable::instance().find(window)) {
    queue = data->queue;
  }
  // An unknown window and a queue that refuses the post both fail as an invalid handle.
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
  // On the same thread the procedure runs directly; otherwise the caller blocks in the target
  // queue's send.
  if (data->threadId == CurrentThreadId()) return winport::CallWindow(window, message, wParam, lParam);
  return data->queue->send(window, message, wParam, lParam);
}

BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
  if (message == nullptr || (window != nullptr && window != kThreadMessagesOnly && !IsWindow(window))) {
    SetLastError(message == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    // Returns -1 through a BOOL, and no message is retrieved.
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
  // Never waits; the result says whether a message was found.
  return ThreadQueue::current()->next(message, window, filterMin, filterMax, remove, false) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* message) {
  if (message == nullptr || !IsKeyMessage(message->message)) return FALSE;
  // Key-up messages count as handled but post nothing.
  if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return TRUE;
  const UINT charMessage = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // The characters Qt reported for this very key press; else what the key types by itself.
  const winport::InputState::Typed& typed = ThreadQueue::current()->input().lastTyped;
  std::u16string text;
  // The lParam must match too, so only the latest press's key message gets Qt's text. An older or
  // synthesized one falls back to the key's own character.
  if (typed.window == message->hwnd && typed.virtualKey == message->wParam && typed.lParam == message->lParam) {
    text = typed.text;
  } else {
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
    const char16_t character = winport::CharacterOfKey(static_cast<int>(message->wParam), shift, capsLock);
    if (character != 0) text.push_back(character);
  }
  // Each UTF-16 unit goes separately, so a surrogate pair makes two messages.
  for (const char16_t unit : text) PostMessageW(message->hwnd, charMessage, unit, message->lParam);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* message) {
  if (message == nullptr) return 0;
  if (message->message == WM_TIMER && message->lParam != 0) {
    // Only the procedure of a live timer runs: a posted WM_TIMER must not name any address it likes.
    const TIMERPROC proc = ThreadQueue::current()->timerProc(message->hwnd, message->wParam);
    // A procedure that does not match the live timer is skipped silently; either way the result is
    // 0.
    if (proc != nullptr && reinterpret_cast<LPARAM>(proc) == message->lParam) {
      proc(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
    }
    return 0;
  }
  if (message->hwnd == nullptr || !winport::OwnWindow(message->hwnd)) return 0;
  return winport::CallWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) { ThreadQueue::current()->postQuit(exitCode); }

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
  if (g_failSetTimer.load()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // No last error is set when the window check fails.
  if (window != nullptr && !winport::OwnWindow(window)) return 0;
  return ThreadQueue::current()->setTimer(window, id, elapse, timerProc);
}

void winport::FailSetTimerForTesting(bool fail) { g_failSetTimer.store(fail); }

BOOL KillTimer(HWND window, UINT_PTR id) {
  // Any failure sets ERROR_INVALID_PARAMETER.
  if (ThreadQueue::current()->killTimer(window, id)) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
