#pragma once
// The screens of the GUI application, primary first. Read live on the GUI thread (which keeps a copy
// for other threads). Internal.

#include <string>
#include <vector>

#include "base/WinTypes.h"

namespace winport {

struct ScreenInfo {
  RECT geometry {};
  RECT available {};  // without the panels a window manager reserves
  std::u16string name;
};

// Empty when no screen can be known (no application, or one on another thread that never looked).
// With `start`, a process without an application starts one on the calling thread.
std::vector<ScreenInfo> Screens(bool start);
// The bounding rectangle of the screens known so far (never starts the application); empty if none.
RECT VirtualScreenRect();

}  // namespace winport
