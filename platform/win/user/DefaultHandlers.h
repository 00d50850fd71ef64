#pragma once
// Work of DefWindowProcW that lives beside the calls it shares code with. Internal.

#include "base/WinTypes.h"
#include "gdi/Gdi.h"
#include "user/Window.h"

class QImage;

namespace winport {

// Fills the window's update rectangle (all of it when none) on the DC with its class's
// COLOR_WINDOW background; false for a class without that brush.
bool EraseWithClassBackground(HWND window, HDC dc);
// The modal loop of SC_MOVE and SC_SIZE (`command`'s low bits: the sizing edge, 1 to 8), started
// by a press at `screenPoint`: the window follows the pointer (sizes kept within the tracking sizes
// of WM_GETMINMAXINFO) until the left button goes up; that release is consumed; Escape puts the
// window back. Other messages are dispatched meanwhile.
void RunMoveSizeLoop(HWND window, WPARAM command, POINT screenPoint);
// The image of a registered icon; null for an unknown handle.
QImage IconImage(HICON icon);
// The Qt cursor shape of a system cursor; the arrow for an unknown handle.
int CursorShapeOf(HCURSOR cursor);

}  // namespace winport
