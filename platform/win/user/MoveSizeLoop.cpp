/*
 * Runs a modal loop that moves or sizes a window by following the pointer. It takes capture, reads
 * the thread's queue itself, and places the window at the start rectangle shifted by the pointer's
 * offset from the press point. Mouse moves and the left-button release for the window are
 * consumed, Escape puts the start rectangle back, and every other message is translated and
 * dispatched as usual. The loop ends when capture is lost, when the window is destroyed, or when a
 * quit message arrives, which it posts again.
 */
#include <algorithm>
#include <optional>

#include "user/DefaultHandlers.h"
#include "user/Input.h"
#include "user/MessageQueue.h"
#include "user/MinMaxInfo.h"
#include "user/Placement.h"
#include "user/WindowTable.h"

namespace winport {

namespace {

// The sizing edges of SC_SIZE's low bits.
constexpr WPARAM kLeft = 1;
constexpr WPARAM kRight = 2;
constexpr WPARAM kTop = 3;
constexpr WPARAM kTopLeft = 4;
constexpr WPARAM kTopRight = 5;
constexpr WPARAM kBottom = 6;
constexpr WPARAM kBottomLeft = 7;
constexpr WPARAM kBottomRight = 8;

bool MovesLeft(WPARAM edge) { return edge == kLeft || edge == kTopLeft || edge == kBottomLeft; }
bool MovesRight(WPARAM edge) { return edge == kRight || edge == kTopRight || edge == kBottomRight; }
bool MovesTop(WPARAM edge) { return edge == kTop || edge == kTopLeft || edge == kTopRight; }
bool MovesBottom(WPARAM edge) { return edge == kBottom || edge == kBottomLeft || edge == kBottomRight; }

// The rectangle the window takes for the pointer's movement since the press.
RECT Follow(const RECT& start, bool sizing, WPARAM edge, LONG dx, LONG dy, const MINMAXINFO& limits) {
  // A move never applies the limits. They are only fetched for sizing, and the zeroed MINMAXINFO
  // would clamp the size to 0.
  if (!sizing) return RECT {start.left + dx, start.top + dy, start.right + dx, start.bottom + dy};
  RECT rect = start;
  if (MovesLeft(edge)) rect.left += dx;
  if (MovesRight(edge)) rect.right += dx;
  if (MovesTop(edge)) rect.top += dy;
  if (MovesBottom(edge)) rect.bottom += dy;
  // Within the tracking sizes, the edge that does not move stays.
  const LONG width = std::clamp<LONG>(rect.right - rect.left, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
  const LONG height = std::clamp<LONG>(rect.bottom - rect.top, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
  if (MovesLeft(edge)) {
    rect.left = rect.right - width;
  } else {
    rect.right = rect.left + width;
  }
  if (MovesTop(edge)) {
    rect.top = rect.bottom - height;
  } else {
    rect.bottom = rect.top + height;
  }
  return rect;
}

void Place(HWND window, const RECT& rect) {
  SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void RunMoveSizeLoop(HWND window, WPARAM command, POINT screenPoint) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  if (!data) return;
  // For example, 0xF008 sizes from the bottom-right corner. An edge outside 1..8 moves no edge,
  // and only the clamp applies, keeping left and top where they are.
  const bool sizing = (command & 0xFFF0) == SC_SIZE;
  const WPARAM edge = command & 0x000F;
  const RECT start = data->rect;
  const MINMAXINFO limits = sizing ? MinMaxInfoOf(window) : MINMAXINFO {};
  SetCapture(window);
  MSG message {};
  // Capture taken by another window, or released by a handler, ends the drag.
  while (IsWindow(window) && GetCapture() == window) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // GetMessageW took WM_QUIT off the queue, so it is posted again with the same code to let
      // the outer loop end too.
      PostQuitMessage(static_cast<int>(message.wParam));  // for the loop further out
      break;
    }
    // A negative result means GetMessageW failed.
    if (got < 0) break;
    if (message.message == WM_MOUSEMOVE && message.hwnd == window) {
      Place(window, Follow(start, sizing, edge, message.pt.x - screenPoint.x, message.pt.y - screenPoint.y, limits));
    } else if (message.message == WM_LBUTTONUP && message.hwnd == window) {
      break;
    } else if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
      // Escape is honoured whichever window the key goes to.
      Place(window, start);
      break;
    } else {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Capture is released only while this window still holds it.
  if (GetCapture() == window) ReleaseCapture();
}

}  // namespace winport
