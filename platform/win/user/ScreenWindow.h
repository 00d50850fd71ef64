#pragma once
// The Qt window that shows a window on screen, for Qt widgets that must stack with it: a dialog
// owned by a window is transient for this one. GUI thread only.

#include "base/WinTypes.h"

class QWindow;

namespace winport {

// The Qt window of `window`'s top-level window (the window itself, or the one a child lies in);
// null when that window has not been shown yet, or off the GUI thread.
QWindow* ScreenWindowOf(HWND window);

}  // namespace winport
