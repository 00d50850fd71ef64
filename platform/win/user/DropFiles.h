#pragma once
// Files dropped on windows. Nothing is ever dropped on this system's windows: a window may accept
// files (WS_EX_ACCEPTFILES), and a drop handle (a global memory block) that reaches a window is
// freed with DragFinish; a handle that is no live block is left alone.

#include "base/WinTypes.h"

struct HDROP__;
using HDROP = HDROP__*;

void DragAcceptFiles(HWND window, BOOL accept);
void DragFinish(HDROP drop);
