/*
 * Gives windows their default message handling. DefWindowProcW sends each message to a helper that
 * reads or updates the window's WindowTable record (text, icons, class cursor) and mirrors the
 * change on its WindowPresenter when it has one. Presses and double-clicks in the non-client area
 * become WM_SYSCOMMAND, which runs the move and size loop, changes the show state or closes the
 * window. WM_SETCURSOR and WM_MOUSEWHEEL are passed up from a child to its parent. Messages
 * without a case return 0.
 */
#include <algorithm>
#include <optional>

#include <QImage>

#include "user/Cursors.h"
#include "user/DefaultHandlers.h"
#include "user/Input.h"
#include "user/MessageQueue.h"
#include "user/Painting.h"
#include "user/Placement.h"
#include "user/Window.h"
#include "user/WindowPresenter.h"
#include "user/WindowTable.h"
#include "user/WindowTree.h"

using winport::WindowData;
using winport::WindowPresenter;
using winport::WindowTable;

namespace {

// The sizing edges are the contiguous hit codes from HTLEFT to HTBOTTOMRIGHT.
bool IsSizingBorder(LRESULT hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT; }

// The GET_*_LPARAM macros keep the sign, so points left of or above the screen origin stay
// negative.
POINT PointOf(LPARAM lParam) { return POINT {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// Only called for sizing edges, so the default case covers the two diagonals left over, top-right
// and bottom-left.
WORD SizingCursorOf(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    default: return IDC_SIZENESW;
  }
}

// Hit testing knows only the window rectangle: a point inside it is HTCLIENT, anything else
// HTNOWHERE, so caption and border codes never come from here.
LRESULT HitTest(HWND window, LPARAM lParam) {
  RECT rect {};
  if (!GetWindowRect(window, &rect)) return HTNOWHERE;
  const POINT point = PointOf(lParam);
  const bool inside = point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
  return inside ? HTCLIENT : HTNOWHERE;
}

// Returns TRUE when a cursor was set or when the parent already set one; otherwise FALSE, so a
// caller can try something else.
LRESULT SetCursorFor(HWND window, WPARAM wParam, LPARAM lParam) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  if (!data) return FALSE;
  // A child's parent has the first say.
  if (winport::IsChildStyle(data->style) && data->parent != nullptr &&
      SendMessageW(data->parent, WM_SETCURSOR, wParam, lParam) != 0) {
    return TRUE;
  }
  // Asked on behalf of a child, a parent leaves the child's own area to the child.
  if (reinterpret_cast<HWND>(wParam) != window) return FALSE;
  // The low word is cast through short so that negative hit codes such as HTERROR keep their sign
  // in the comparisons below.
  const LRESULT hit = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
  HCURSOR cursor = nullptr;
  if (hit == HTCLIENT) {
    // The class cursor may be null, in which case FALSE is returned and the cursor is left as it
    // was.
    cursor = data->windowClass->cursor.load();
  } else if (IsSizingBorder(hit)) {
    cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(SizingCursorOf(hit)));
  } else if (hit != HTERROR) {
    cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
  }
  if (cursor == nullptr) return FALSE;
  SetCursor(cursor);
  return TRUE;
}

LRESULT SetText(HWND window, LPARAM lParam) {
  const auto* text = reinterpret_cast<LPCWSTR>(lParam);
  // A null text pointer sets the text to empty.
  const std::u16string value = text != nullptr ? std::u16string(text) : std::u16string();
  // For an unknown window, FALSE is returned and no presenter title is touched.
  if (!WindowTable::instance().update(window, [&value](WindowData& data) { data.text = value; })) return FALSE;
  if (WindowPresenter* presenter = WindowPresenter::find(window)) {
    presenter->setTitle(QString::fromUtf16(value.data(), static_cast<int>(value.size())));
  }
  return TRUE;
}

LRESULT GetText(HWND window, WPARAM size, LPARAM lParam) {
  auto* buffer = reinterpret_cast<LPWSTR>(lParam);
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  if (!data || buffer == nullptr || size == 0) return 0;
  // The size counts the terminator: for the text "Hello" and a size of 4, "Hel" is copied and 3 is
  // returned.
  const std::size_t copied = std::min<std::size_t>(data->text.size(), size - 1);
  std::copy_n(data->text.data(), copied, buffer);
  buffer[copied] = 0;
  return static_cast<LRESULT>(copied);
}

LRESULT SetIcon(HWND window, WPARAM kind, LPARAM lParam) {
  const auto icon = reinterpret_cast<HICON>(lParam);
  HICON previous = nullptr;
  HICON shown = nullptr;
  WindowTable::instance().update(window, [&](WindowData& data) {
    HICON& slot = kind == ICON_BIG ? data.bigIcon : data.smallIcon;
    previous = slot;
    slot = icon;
    // The window shows its big icon when it has one, else its small icon.
    shown = data.bigIcon != nullptr ? data.bigIcon : data.smallIcon;
  });
  if (WindowPresenter* presenter = WindowPresenter::find(window)) presenter->setIconImage(winport::IconImage(shown));
  return reinterpret_cast<LRESULT>(previous);
}

LRESULT GetIcon(HWND window, WPARAM kind) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  if (!data) return 0;
  return reinterpret_cast<LRESULT>(kind == ICON_BIG ? data->bigIcon : data->smallIcon);
}

LRESULT SystemCommand(HWND window, WPARAM command, LPARAM lParam) {
  // The low four bits carry extra data, for example the sizing edge of SC_SIZE, so they are masked
  // off before matching.
  switch (command & 0xFFF0) {
    case SC_MOVE:
    case SC_SIZE: winport::RunMoveSizeLoop(window, command, PointOf(lParam)); break;
    case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
    case SC_CLOSE: SendMessageW(window, WM_CLOSE, 0, 0); break;
    default: break;
  }
  return 0;
}

LRESULT MouseWheel(HWND window, WPARAM wParam, LPARAM lParam) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  // Only a child style window with a parent passes the wheel up; any other window returns 0.
  if (!data || !winport::IsChildStyle(data->style) || data->parent == nullptr) return 0;
  return SendMessageW(data->parent, WM_MOUSEWHEEL, wParam, lParam);
}

}  // namespace

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // TRUE lets window creation go on.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SETTEXT: return SetText(window, lParam);
    case WM_GETTEXT: return GetText(window, wParam, lParam);
    case WM_GETTEXTLENGTH: {
      const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
      return data ? static_cast<LRESULT>(data->text.size()) : 0;
    }
    case WM_SETICON: return SetIcon(window, wParam, lParam);
    case WM_GETICON: return GetIcon(window, wParam);
    case WM_NCHITTEST: return HitTest(window, lParam);
    case WM_SETCURSOR: return SetCursorFor(window, wParam, lParam);
    case WM_NCLBUTTONDOWN:
      if (static_cast<LRESULT>(wParam) == HTCAPTION) {
        // A press on the caption starts the move loop, with the press point passed on.
        SendMessageW(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      } else if (IsSizingBorder(static_cast<LRESULT>(wParam))) {
        // HTLEFT (10) to HTBOTTOMRIGHT (17) are the sizing edges 1 to 8.
        SendMessageW(window, WM_SYSCOMMAND, SC_SIZE | (wParam - (HTLEFT - 1)), lParam);
      }
      return 0;
    case WM_NCLBUTTONDBLCLK:
      // A double-click on the caption toggles maximize and restore, but only for windows with
      // WS_MAXIMIZEBOX.
      if (static_cast<LRESULT>(wParam) == HTCAPTION && (GetWindowLongPtrW(window, GWL_STYLE) & WS_MAXIMIZEBOX) != 0) {
        SendMessageW(window, WM_SYSCOMMAND, IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      }
      return 0;
    case WM_SYSCOMMAND: return SystemCommand(window, wParam, lParam);
    case WM_ACTIVATE:
      // Being activated gives the window the focus, unless it is minimized or the focus is already
      // in it, as IsWithin decides.
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(window)) {
        const HWND focus = GetFocus();
        if (focus == nullptr || !winport::IsWithin(focus, window)) SetFocus(window);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint {};
      // EndPaint is called only when BeginPaint returned a DC.
      if (BeginPaint(window, &paint) != nullptr) EndPaint(window, &paint);
      return 0;
    }
    // Returns 1 when the class background was painted, 0 when the class has no such brush.
    case WM_ERASEBKGND: return winport::EraseWithClassBackground(window, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_MOUSEWHEEL: return MouseWheel(window, wParam, lParam);
    default: return 0;
  }
}
