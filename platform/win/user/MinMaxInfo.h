#pragma once
// The sizes a window may take, as WM_GETMINMAXINFO reports them. Internal to the window system.

#include "base/WinTypes.h"
#include "user/Placement.h"

namespace winport {

// What the window system proposes: maximised on the primary work area, tracking from 1 x 1 up to
// the bounding rectangle of all screens.
MINMAXINFO DefaultMinMaxInfo();
// The proposal after the window's WM_GETMINMAXINFO.
MINMAXINFO MinMaxInfoOf(HWND window);

}  // namespace winport
