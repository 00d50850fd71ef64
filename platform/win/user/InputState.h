#pragma once
// The input state of one thread: focus, active and capture windows, key states, the last click (for
// double clicks) and the text of the last key press (for TranslateMessage). Owned by the thread's
// queue and used on the owning thread only. Internal to the window system.

#include <array>
#include <string>

#include "base/WinTypes.h"

namespace winport {

struct InputState {
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  // The application lost the screen's keyboard, which took the thread's active window away.
  bool deactivatedByScreen = false;
  // Per virtual key: bit 15 down, bit 0 toggled.
  std::array<SHORT, 256> keys {};

  struct Click {
    HWND window = nullptr;
    int button = 0;
    bool client = false;
    POINT screen {};
    ULONGLONG timestamp = 0;
    bool valid = false;
  } lastClick;

  // The characters of the last key press, for TranslateMessage to find by its message.
  struct Typed {
    HWND window = nullptr;
    WPARAM virtualKey = 0;
    LPARAM lParam = 0;
    std::u16string text;
  } lastTyped;

  POINT lastPointer {};
};

}  // namespace winport
