/*
 * Turns one raw input record into at most one message, updating the thread's InputState on the
 * way: key bits, modifier bits, the last pointer, the last click and the last typed key.
 * RouteInput picks a router by kind. Window-state kinds act at once and yield nothing, and text
 * posts its own WM_CHAR messages. Mouse, wheel and key input return the message the queue hands
 * out. Mouse routing can run window procedures, so it checks its target again after each such
 * call.
 */
#include "user/InputRouter.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QStyleHints>

#include "user/Activation.h"
#include "user/GuiApplication.h"
#include "user/Input.h"
#include "user/MessageQueue.h"
#include "user/Placement.h"
#include "user/WindowTable.h"
#include "user/WindowTree.h"

namespace winport {

namespace {

constexpr SHORT kDown = static_cast<SHORT>(0x8000);
constexpr SHORT kToggled = 1;
// Half the side of the square around a first click in which a second one is a double click.
constexpr LONG kDoubleClickSlop = 2;
constexpr int kDefaultDoubleClickInterval = 500;


// Changes only the down bit, so a key's toggled bit survives its presses and releases.
void SetDown(InputState& state, int key, bool down) {
  if (down) {
    state.keys[key] = static_cast<SHORT>(state.keys[key] | kDown);
  } else {
    state.keys[key] = static_cast<SHORT>(state.keys[key] & ~kDown);
  }
}

bool IsDown(const InputState& state, int key) { return (state.keys[key] & kDown) != 0; }

// Overwrites the Shift, Control and Alt down bits from each input's own flags, whatever key events
// came before.
void FollowModifiers(const RawInput& input, InputState& state) {
  SetDown(state, VK_SHIFT, input.shift);
  SetDown(state, VK_CONTROL, input.control);
  SetDown(state, VK_MENU, input.alt);
}

// Builds the MK_* flags from the down bits; Alt has no flag. RouteMouse sets the button's bit
// first, so a left press reports MK_LBUTTON and its release does not.
WPARAM MouseKeys(const InputState& state) {
  WPARAM keys = 0;
  if (IsDown(state, VK_LBUTTON)) keys |= MK_LBUTTON;
  if (IsDown(state, VK_RBUTTON)) keys |= MK_RBUTTON;
  if (IsDown(state, VK_MBUTTON)) keys |= MK_MBUTTON;
  if (IsDown(state, VK_SHIFT)) keys |= MK_SHIFT;
  if (IsDown(state, VK_CONTROL)) keys |= MK_CONTROL;
  return keys;
}

// The client message of the input: WM_MOUSEMOVE, or the button's down or up message.
UINT ClientMessageOf(const RawInput& input) {
  if (input.kind == RawInput::Kind::MouseMove) return WM_MOUSEMOVE;
  const bool press = input.kind == RawInput::Kind::MousePress;
  switch (input.button) {
    case VK_LBUTTON: return press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case VK_RBUTTON: return press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default: return press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
}

ULONGLONG DoubleClickInterval() {
  if (!IsGuiThread()) return kDefaultDoubleClickInterval;
  return static_cast<ULONGLONG>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

// Whether this press completes a double click; remembers it as the first of the next one otherwise.
bool IsDoubleClick(const RawInput& input, HWND target, bool client, InputState& state) {
  InputState::Click& last = state.lastClick;
  // Example: a first left press at (100, 50) at 1000 ms and a second at (102, 48) at 1300 ms on
  // the same window and area make a double click with a 500 ms interval. A second press at (103,
  // 50) or at 1600 ms becomes the new first click instead.
  const bool doubled = last.valid && last.window == target && last.button == input.button && last.client == client &&
                       input.timestamp >= last.timestamp &&
                       input.timestamp - last.timestamp <= DoubleClickInterval() &&
                       std::labs(input.screen.x - last.screen.x) <= kDoubleClickSlop &&
                       std::labs(input.screen.y - last.screen.y) <= kDoubleClickSlop;
  if (doubled) {
    last.valid = false;  // a third press starts again
  } else {
    last = InputState::Click {target, input.button, client, input.screen, input.timestamp, true};
  }
  return doubled;
}

bool HasClassStyle(HWND window, UINT style) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  return data && (data->windowClass->style & style) != 0;
}

std::optional<MSG> RouteMouse(const RawInput& input, InputState& state) {
  state.lastPointer = input.screen;
  FollowModifiers(input, state);
  if (input.kind != RawInput::Kind::MouseMove) SetDown(state, input.button, input.kind == RawInput::Kind::MousePress);
  const UINT clientMessage = ClientMessageOf(input);
  const LPARAM screenPoint = PackPoint(input.screen.x, input.screen.y);

  HWND target = nullptr;
  LRESULT hit = HTCLIENT;
  // Captured input skips hit testing and WM_SETCURSOR, and hit stays HTCLIENT, so it always
  // becomes a client message. A stale capture handle falls back to the window under the pointer.
  if (state.capture != nullptr && IsWindow(state.capture)) {
    target = state.capture;
  } else {
    target = WindowAtPoint(input.screen);
    if (target == nullptr || !IsWindowEnabled(TopLevelOf(target))) return std::nullopt;
    // Climbs from the deepest window while each one answers HTTRANSPARENT and keeps the last code
    // as hit.
    for (;;) {
      hit = SendMessageW(target, WM_NCHITTEST, 0, screenPoint);
      const HWND parent = GetParent(target);
      // A transparent child leaves the point to its parent.
      if (hit != HTTRANSPARENT || parent == nullptr || TopLevelOf(target) == target) break;
      target = parent;
    }
    // WM_NCHITTEST and WM_SETCURSOR run window code that may destroy the target, so a dead target
    // ends routing.
    if (!IsWindow(target)) return std::nullopt;
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                 MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(clientMessage)));
    if (!IsWindow(target)) return std::nullopt;
  }

  const bool client = hit == HTCLIENT;
  UINT message = clientMessage;
  if (input.kind == RawInput::Kind::MousePress) {
    const HWND top = TopLevelOf(target);
    if (top != nullptr && top != state.active) ActivateWindow(top, WA_CLICKACTIVE);
    if (!IsWindow(target)) return std::nullopt;
    // Each button's double-click message follows its down message.
    if (IsDoubleClick(input, target, client, state) && (!client || HasClassStyle(target, CS_DBLCLKS))) {
      // The double-click message follows the down message by two, for example WM_LBUTTONDOWN to
      // WM_LBUTTONDBLCLK.
      message = clientMessage + 2;
    }
  }

  MSG routed {target, message, 0, 0, input.time, input.screen};
  if (client) {
    POINT point = input.screen;
    ScreenToClient(target, &point);
    routed.wParam = MouseKeys(state);
    routed.lParam = PackPoint(point.x, point.y);
  } else {
    // Relies on the client and non-client mouse messages keeping the same order, so
    // WM_LBUTTONDBLCLK becomes WM_NCLBUTTONDBLCLK.
    routed.message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    routed.wParam = static_cast<WPARAM>(hit);
    routed.lParam = screenPoint;
  }
  return routed;
}

std::optional<MSG> RouteWheel(const RawInput& input, InputState& state) {
  state.lastPointer = input.screen;
  FollowModifiers(input, state);
  // Wheel input gets no hit test, no WM_SETCURSOR and no activation.
  HWND target = state.capture != nullptr && IsWindow(state.capture) ? state.capture : WindowAtPoint(input.screen);
  if (target == nullptr || !IsWindowEnabled(TopLevelOf(target))) return std::nullopt;
  // The low word holds the MK_* flags and the high word the signed delta; -120 becomes 0xFF88.
  const WPARAM wParam = MAKELONG(static_cast<WORD>(MouseKeys(state)), static_cast<WORD>(static_cast<short>(input.wheelDelta)));
  return MSG {target, WM_MOUSEWHEEL, wParam, PackPoint(input.screen.x, input.screen.y), input.time, input.screen};
}

std::optional<MSG> RouteKey(const RawInput& input, InputState& state) {
  const bool press = input.kind == RawInput::Kind::KeyPress;
  // Read before the update below, so it gives the previous-state bit, which is set for an
  // auto-repeat press.
  const bool wasDown = IsDown(state, input.virtualKey);
  // Alt's own press and release count as keys pressed while Alt is held.
  const bool altHeld = IsDown(state, VK_MENU) || input.virtualKey == VK_MENU;
  SetDown(state, input.virtualKey, press);
  // Only fresh presses flip the toggled bit, so holding Caps Lock toggles it once.
  if (press && !input.autoRepeat) state.keys[input.virtualKey] ^= kToggled;

  HWND target = state.focus != nullptr && IsWindow(state.focus) ? state.focus : nullptr;
  // Alt with Control stays a plain key; Alt alone or F10 makes a system key.
  bool system = (altHeld && !IsDown(state, VK_CONTROL)) || input.virtualKey == VK_F10;
  if (target == nullptr) {
    // With no focus the active window gets the keys, as system keys.
    target = state.active != nullptr && IsWindow(state.active) ? state.active : nullptr;
    system = true;
  }
  if (target == nullptr) return std::nullopt;

  // Windows keystroke flags: repeat count 1, scan code in bits 16-23, extended bit 24, Alt bit 29,
  // previous state bit 30, transition bit 31. Example: releasing scan code 0x1E without Alt gives
  // 0xC01E0001.
  LPARAM lParam = 1 | (static_cast<LPARAM>(input.scanCode & 0xFF) << 16);
  if (input.extendedKey) lParam |= LPARAM {1} << 24;
  if (altHeld) lParam |= LPARAM {1} << 29;
  if (wasDown) lParam |= LPARAM {1} << 30;
  if (!press) lParam |= (LPARAM {1} << 30) | (LPARAM {1} << 31);
  lParam &= 0xFFFFFFFF;
  const UINT message = press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  const WPARAM virtualKey = static_cast<WPARAM>(input.virtualKey);
  // Recorded with the exact lParam, so TranslateMessage uses this text only for this press's own
  // key message.
  if (press) state.lastTyped = InputState::Typed {target, virtualKey, lParam, input.text};
  return MSG {target, message, virtualKey, lParam, input.time, state.lastPointer};
}

// Committed text: one WM_CHAR per UTF-16 unit, posted in order to the focus window (else the
// active one).
std::optional<MSG> RouteText(const RawInput& input, InputState& state) {
  const HWND target = state.focus != nullptr && IsWindow(state.focus) ? state.focus
                      : state.active != nullptr && IsWindow(state.active) ? state.active
                                                                          : nullptr;
  if (target == nullptr) return std::nullopt;
  for (const char16_t unit : input.text) PostMessageW(target, WM_CHAR, static_cast<WPARAM>(unit), 1);
  // Returns nothing because the WM_CHAR messages travel as posted messages. Empty text posts
  // nothing.
  return std::nullopt;
}

}  // namespace

std::optional<MSG> RouteInput(const RawInput& input, InputState& state) {
  switch (input.kind) {
    case RawInput::Kind::Restored:
      if (IsIconic(input.window)) ShowWindow(input.window, SW_RESTORE);
      return std::nullopt;
    case RawInput::Kind::ApplicationInactive:
      // Activation changes act on the thread at once and make no message of their own.
      DeactivateThread(true);
      return std::nullopt;
    case RawInput::Kind::FocusElsewhere:
      DeactivateThread(false);
      return std::nullopt;
    case RawInput::Kind::ApplicationActive:
      ReactivateThread(input.window);
      return std::nullopt;
    case RawInput::Kind::Text: return RouteText(input, state);
    case RawInput::Kind::KeyPress:
    case RawInput::Kind::KeyRelease: return RouteKey(input, state);
    case RawInput::Kind::Wheel: return RouteWheel(input, state);
    default: return RouteMouse(input, state);
  }
}

}  // namespace winport
