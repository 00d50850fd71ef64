#pragma once
// Input as Qt delivered it to a shown window, kept on the owning thread's queue until that thread
// retrieves it and the input router turns it into a message. Internal to the window system.

#include <string>

#include "base/WinTypes.h"

namespace winport {

struct RawInput {
  // ApplicationInactive: no window of the process has the screen's keyboard any more;
  // ApplicationActive: one has it again; FocusElsewhere: a window of the process that the window
  // system does not know (a widget's) took it. Text: an input method committed `text`.
  enum class Kind {
    MouseMove, MousePress, MouseRelease, Wheel, KeyPress, KeyRelease, Restored,
    ApplicationInactive, ApplicationActive, FocusElsewhere, Text
  };

  Kind kind = Kind::MouseMove;
  HWND window = nullptr;   // the top-level window Qt delivered it to
  POINT screen {};         // the pointer, in screen coordinates
  int button = 0;          // VK_LBUTTON, VK_RBUTTON or VK_MBUTTON for presses and releases
  bool shift = false;
  bool control = false;
  bool alt = false;
  int wheelDelta = 0;      // multiples of WHEEL_DELTA per notch
  int virtualKey = 0;
  int scanCode = 0;
  bool extendedKey = false;
  bool autoRepeat = false;
  std::u16string text;     // the characters a key press types, or the text committed
  ULONGLONG timestamp = 0;  // Qt's event time in milliseconds, for double clicks
  DWORD time = 0;          // GetTickCount() when it was recorded
};

}  // namespace winport
