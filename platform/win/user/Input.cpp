/*
 * Holds the calling thread's input state (focus, capture, active window, last click and key
 * states) in its ThreadQueue. Each function changes that state first and then sends the notifying
 * messages, so the handlers and any re-entrant calls see the new values. SetFocus on a window
 * whose top-level window is not active activates that window first. The default handling of
 * WM_ACTIVATE may then move the focus before SetFocus finishes its own steps.
 */
#include "user/Input.h"

#include <utility>
#include <vector>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "user/Activation.h"
#include "user/MessageQueue.h"
#include "user/ThreadQueue.h"
#include "user/Window.h"
#include "user/WindowPresenter.h"
#include "user/WindowTable.h"
#include "user/WindowTree.h"

using winport::CurrentThreadId;
using winport::InputState;
using winport::ThreadQueue;
using winport::WindowData;
using winport::WindowTable;

namespace {

// Every function here reads or changes the calling thread's state only, never another thread's.
InputState& State() { return ThreadQueue::current()->input(); }

}  // namespace

namespace winport {

void ActivateWindow(HWND topLevel, WORD how) {
  InputState& state = State();
  // The new active window is stored before any message goes out, so a WM_ACTIVATE handler that
  // activates it again returns right away.
  if (state.active == topLevel) return;
  const HWND previous = state.active;
  state.active = topLevel;
  WindowTable::instance().raise(topLevel);
  // The previous window may have been destroyed meanwhile; it is told only if it still exists.
  if (previous != nullptr && IsWindow(previous)) {
    SendMessageW(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(topLevel));
  }
  if (WindowPresenter* presenter = WindowPresenter::find(topLevel)) {
    presenter->raiseOnScreen();
    presenter->requestActivate();
  }
  // Each WM_ACTIVATE carries the other window in lParam: the new one for the window losing
  // activation, the previous one for the window gaining it.
  SendMessageW(topLevel, WM_ACTIVATE, how, reinterpret_cast<LPARAM>(previous));
}

void ForgetInputWindows(HWND window) {
  InputState& state = State();
  // Each input window that IsWithin relates to the window going away is cleared; the last click is
  // only marked invalid.
  if (state.focus != nullptr && IsWithin(state.focus, window)) state.focus = nullptr;
  if (state.capture != nullptr && IsWithin(state.capture, window)) state.capture = nullptr;
  if (state.active != nullptr && IsWithin(state.active, window)) state.active = nullptr;
  if (state.lastClick.window != nullptr && IsWithin(state.lastClick.window, window)) state.lastClick.valid = false;
}

namespace {

// The thread's top-level windows, topmost first.
std::vector<HWND> ThreadTopLevels() {
  std::vector<HWND> windows;
  for (HWND window : WindowTable::instance().topLevelsInZOrder()) {
    const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
    if (data && data->threadId == CurrentThreadId()) windows.push_back(window);
  }
  return windows;
}

void SendActivateApp(BOOL active) {
  for (HWND window : ThreadTopLevels()) {
    if (IsWindow(window)) SendMessageW(window, WM_ACTIVATEAPP, static_cast<WPARAM>(active), 0);
  }
}

}  // namespace

void DeactivateThread(bool application) {
  InputState& state = State();
  // Both values are cleared before any message is sent, so the handlers already find nothing
  // active or focused.
  const HWND active = std::exchange(state.active, nullptr);
  const HWND focus = std::exchange(state.focus, nullptr);
  if (active != nullptr && IsWindow(active)) SendMessageW(active, WM_ACTIVATE, WA_INACTIVE, 0);
  if (application) {
    state.deactivatedByScreen = true;
    SendActivateApp(FALSE);
  }
  if (focus != nullptr && IsWindow(focus)) SendMessageW(focus, WM_KILLFOCUS, 0, 0);
}

void ReactivateThread(HWND focusWindow) {
  // The first activation of all is the window system's own doing; only a return is news to it.
  const bool returning = std::exchange(State().deactivatedByScreen, false);
  SendActivateApp(TRUE);
  const std::optional<WindowData> data = WindowTable::instance().snapshot(focusWindow);
  // The window is activated only when nothing is active and it is a live window of this thread.
  if (returning && State().active == nullptr && data && data->threadId == CurrentThreadId()) {
    ActivateWindow(focusWindow, WA_ACTIVE);
  }
}

// The key is cast to BYTE, so values above 0xFF wrap around: 0x141 sets the state of 0x41.
void SetKeyStateForTesting(int virtualKey, SHORT state) { State().keys[static_cast<BYTE>(virtualKey)] = state; }

}  // namespace winport

HWND SetCapture(HWND window) {
  InputState& state = State();
  const HWND previous = state.capture;
  // A window that OwnWindow rejects gets null back and leaves the capture unchanged.
  if (window != nullptr && !winport::OwnWindow(window)) return nullptr;
  state.capture = window;
  // Setting the capture to the window that already holds it sends no WM_CAPTURECHANGED.
  if (previous != nullptr && previous != window && IsWindow(previous)) {
    SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  }
  return previous;
}

BOOL ReleaseCapture() {
  InputState& state = State();
  const HWND previous = state.capture;
  state.capture = nullptr;
  if (previous != nullptr && IsWindow(previous)) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
  // Succeeds even when nothing had the capture.
  return TRUE;
}

HWND GetCapture() { return State().capture; }

HWND SetFocus(HWND window) {
  InputState& state = State();
  const HWND previous = state.focus;
  if (window == previous) return previous;
  if (window != nullptr) {
    if (!winport::OwnWindow(window)) return nullptr;
    const HWND top = winport::TopLevelOf(window);
    if (top != state.active) {
      // Activation hands the focus to the top-level window first; then it moves on to `window`.
      winport::ActivateWindow(top, WA_ACTIVE);
      // If the activation already focused the window, or destroyed it, the work is done and the
      // old focus is returned.
      if (state.focus == window || !IsWindow(window)) return previous;
    }
  }
  const HWND losing = state.focus;
  state.focus = window;
  if (losing != nullptr && IsWindow(losing)) SendMessageW(losing, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // A WM_KILLFOCUS handler may have moved the focus elsewhere; WM_SETFOCUS goes out only if the
  // focus is still on the window.
  if (window != nullptr && state.focus == window) SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(losing), 0);
  return previous;
}

HWND GetFocus() { return State().focus; }

HWND GetActiveWindow() { return State().active; }

HWND SetActiveWindow(HWND window) {
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!winport::OwnWindow(window)) return nullptr;
  const HWND previous = State().active;
  // A child window activates its top-level window; the value returned is the window that was
  // active before.
  winport::ActivateWindow(winport::TopLevelOf(window), WA_ACTIVE);
  return previous;
}

SHORT GetKeyState(int virtualKey) {
  // Keys outside 0 to 255 report 0, meaning neither down nor toggled.
  if (virtualKey < 0 || virtualKey > 0xFF) return 0;
  return State().keys[static_cast<std::size_t>(virtualKey)];
}
