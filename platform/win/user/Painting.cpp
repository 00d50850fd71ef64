/*
 * Keeps each window's update rectangle, hands out device contexts over its surface, and copies
 * layered-window pixels. InvalidateRect grows the bounding updateRect and the erasePending flag in
 * the window's WindowTable record, then asks the window's thread queue for a paint. BeginPaint
 * runs any pending erase, hands out rcPaint and clears the record. EndPaint and ReleaseDC give
 * what was drawn to the top-level window's presenter, shifted into that window's client
 * coordinates. This file changes updateRect, erasePending and eraseUnanswered only inside
 * WindowTable::update callbacks.
 */
#include "user/Painting.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "gdi/DeviceSurface.h"
#include "user/DefaultHandlers.h"
#include "user/MessageQueue.h"
#include "user/Placement.h"
#include "user/ThreadQueue.h"
#include "user/WindowPresenter.h"
#include "user/WindowSurface.h"
#include "user/WindowTable.h"
#include "user/WindowTree.h"

using winport::WindowData;
using winport::WindowDcTarget;
using winport::WindowPresenter;
using winport::WindowTable;

namespace {

// The client area is the whole window rectangle moved to the origin. For example, {10,20,110,70}
// gives {0,0,100,50}.
RECT ClientRectOf(const WindowData& data) {
  return RECT {0, 0, data.rect.right - data.rect.left, data.rect.bottom - data.rect.top};
}

// Disjoint rectangles give an all-zero RECT rather than an inverted one.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT result {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  return winport::IsRectEmptyArea(result) ? RECT {} : result;
}

// Every call makes a new DC, which must go through DeleteDC; ReleaseDC and EndPaint do this.
HDC MakeWindowDc(HWND window) {
  return winport::CreateTargetDc(std::make_shared<WindowDcTarget>(window, winport::SurfaceOf(window)));
}

// The result is null for a DC that is not over a window, and callers use that to refuse it.
std::shared_ptr<WindowDcTarget> WindowTargetOf(HDC dc) {
  return std::dynamic_pointer_cast<WindowDcTarget>(winport::TargetOfDc(dc));
}

// Shows what a released DC drew: what GDI reported, and, for windows drawn through their DCs (not
// layered ones, which show what UpdateLayeredWindow gives), the painted rectangle.
void ShowDrawn(HWND window, const WindowDcTarget& target, const RECT& painted) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  if (!data) return;
  RECT area = target.changedRect();
  if ((data->exStyle & WS_EX_LAYERED) == 0) area = winport::UnionRect(area, painted);
  area = Intersect(area, ClientRectOf(*data));
  if (winport::IsRectEmptyArea(area) || !winport::IsShown(window)) return;
  const HWND top = winport::TopLevelOf(window);
  WindowPresenter* presenter = WindowPresenter::find(top);
  const std::optional<POINT> origin = winport::ClientOrigin(window);
  const std::optional<POINT> topOrigin = winport::ClientOrigin(top);
  if (presenter == nullptr || !origin || !topOrigin) return;
  // The child's client offset within the top-level client area. For example, origins of (50,40)
  // and (10,10) shift the area by (40,30).
  const LONG dx = origin->x - topOrigin->x;
  const LONG dy = origin->y - topOrigin->y;
  presenter->present(RECT {area.left + dx, area.top + dy, area.right + dx, area.bottom + dy});
}

// The rectangle is clipped to the surface first. Rows are stride bytes apart and each pixel takes
// 4 bytes.
void FillOpaque(const winport::PixelSurface& surface, const RECT& rect, std::uint32_t argb) {
  const RECT area = Intersect(rect, RECT {0, 0, surface.width, surface.height});
  for (LONG y = area.top; y < area.bottom; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(surface.bits + static_cast<std::size_t>(y) * surface.stride);
    std::fill(row + area.left, row + area.right, argb);
  }
}

// Sends WM_ERASEBKGND with the DC when the update region asks for it, and notes whether the window
// left the background unerased.
void EraseIfPending(HWND window, HDC dc) {
  bool pending = false;
  // The flag is read and cleared in one update, so a later BeginPaint or GetUpdateRect does not
  // erase again.
  WindowTable::instance().update(window, [&pending](WindowData& data) {
    pending = data.erasePending;
    data.erasePending = false;
  });
  if (!pending) return;
  // A nonzero answer means the handler erased the background.
  const bool erased = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
  // When the background was left unerased, BeginPaint reports fErase as TRUE.
  WindowTable::instance().update(window, [erased](WindowData& data) { data.eraseUnanswered = !erased; });
}

}  // namespace

namespace winport {

// Used by DefWindowProcW: fills the window's update rectangle with its class's COLOR_WINDOW brush.
bool EraseWithClassBackground(HWND window, HDC dc) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  // Only the COLOR_WINDOW + 1 class brush is drawn. Any other background returns false and leaves
  // the surface as it is.
  if (!data || data->windowClass->background != reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1))) {
    return false;
  }
  const PixelSurface surface = SurfaceOfDc(dc);
  if (surface.empty()) return false;
  // BeginPaint erases before it clears updateRect, so the fill normally covers just the update
  // rectangle. An empty rectangle means the whole client area.
  const RECT area = IsRectEmptyArea(data->updateRect) ? ClientRectOf(*data) : data->updateRect;
  constexpr std::uint32_t kWindowColour = 0xFFFFFFFF;  // opaque white
  FillOpaque(surface, area, kWindowColour);
  // Adds the fill to the DC's changed rectangle, so ShowDrawn presents it.
  NotifyDcChanged(dc, area);
  return true;
}

}  // namespace winport

HDC GetDC(HWND window) {
  if (!winport::OwnWindow(window)) return nullptr;
  return MakeWindowDc(window);
}

int ReleaseDC(HWND window, HDC dc) {
  const std::shared_ptr<WindowDcTarget> target = WindowTargetOf(dc);
  // A DC of another window is left alone and not deleted.
  if (target == nullptr || target->window() != window) return 0;
  // ReleaseDC counts the whole surface as painted.
  ShowDrawn(window, *target, RECT {0, 0, target->surface().width, target->surface().height});
  DeleteDC(dc);
  return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (paint == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!winport::OwnWindow(window)) return nullptr;
  // Zeroes the fields this code never sets: fRestore, fIncUpdate and rgbReserved.
  std::memset(paint, 0, sizeof *paint);
  const HDC dc = MakeWindowDc(window);
  // This must come before the update below, because EraseWithClassBackground reads updateRect,
  // which the update clears.
  EraseIfPending(window, dc);
  // Taking rcPaint and clearing updateRect in one step validates the window. An invalidation that
  // arrives after this starts a new region.
  WindowTable::instance().update(window, [paint](WindowData& data) {
    paint->rcPaint = data.updateRect;
    paint->fErase = data.eraseUnanswered ? TRUE : FALSE;
    data.updateRect = RECT {};
    data.eraseUnanswered = false;
  });
  paint->hdc = dc;
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::shared_ptr<WindowDcTarget> target = WindowTargetOf(paint->hdc);
  if (target == nullptr || target->window() != window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only rcPaint, together with what GDI reported as changed, is presented.
  ShowDrawn(window, *target, paint->rcPaint);
  DeleteDC(paint->hdc);
  return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase) {
  const std::optional<WindowData> data = winport::OwnWindow(window);
  if (!data) return FALSE;
  // The rectangle is written even when empty.
  if (rect != nullptr) *rect = data->updateRect;
  if (winport::IsRectEmptyArea(data->updateRect)) return FALSE;
  if (erase && data->erasePending) {
    const HDC dc = MakeWindowDc(window);
    EraseIfPending(window, dc);
    // ReleaseDC also presents what the erase drew.
    ReleaseDC(window, dc);
  }
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  std::shared_ptr<winport::ThreadQueue> queue;
  bool added = false;
  const bool found = WindowTable::instance().update(window, [&](WindowData& data) {
    // A minimised window has no client area, so its invalidations are dropped. Other rectangles
    // are clipped to the client area. For example, {-10,-10,20,20} on a 100 x 50 client becomes
    // {0,0,20,20}.
    const RECT client = (data.style & WS_MINIMIZE) != 0 ? RECT {} : ClientRectOf(data);
    const RECT area = rect == nullptr ? client : Intersect(*rect, client);
    if (winport::IsRectEmptyArea(area)) return;
    data.updateRect = winport::UnionRect(data.updateRect, area);
    // The erase request stays until BeginPaint or GetUpdateRect consumes it.
    data.erasePending = data.erasePending || erase;
    if (erase) data.eraseUnanswered = false;
    // The queue is taken here, and asked for a paint only after the record update returns.
    queue = data.queue;
    added = true;
  });
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (added) queue->requestPaint(window);
  return TRUE;
}

BOOL UpdateLayeredWindow(HWND window, HDC, const POINT* position, const SIZE* size, HDC sourceDc,
                         const POINT* sourcePoint, COLORREF, const BLENDFUNCTION* blend, DWORD flags) {
  const std::optional<WindowData> data = winport::OwnWindow(window);
  if (!data) return FALSE;
  // A negative width or height is refused.
  if ((data->exStyle & WS_EX_LAYERED) == 0 || (size != nullptr && (size->cx < 0 || size->cy < 0))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((flags & ULW_COLORKEY) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // Without a size, the copy uses the window's current size.
  const LONG width = size != nullptr ? size->cx : data->rect.right - data->rect.left;
  const LONG height = size != nullptr ? size->cy : data->rect.bottom - data->rect.top;
  const POINT from = sourcePoint != nullptr ? *sourcePoint : POINT {0, 0};
  // Held: the resize below sends WM_SIZE, whose handler may give the DC another bitmap.
  winport::HeldSurface held;
  const winport::PixelSurface& source = held.surface;
  if (sourceDc != nullptr) {
    winport::HoldSurfaceOfDc(sourceDc, &held);
    // The sums are widened to long long so from + size cannot overflow. For example, from.x = 10
    // and width = 100 need a source at least 110 pixels wide.
    if (source.empty() || from.x < 0 || from.y < 0 || 0LL + from.x + width > source.width ||
        0LL + from.y + height > source.height) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  if (position != nullptr || size != nullptr) {
    UINT moveFlags = SWP_NOZORDER | SWP_NOACTIVATE;
    // Whatever was not given keeps its current value.
    if (position == nullptr) moveFlags |= SWP_NOMOVE;
    if (size == nullptr) moveFlags |= SWP_NOSIZE;
    const POINT at = position != nullptr ? *position : POINT {};
    SetWindowPos(window, nullptr, at.x, at.y, width, height, moveFlags);
  }
  // A WM_SIZE or WM_MOVE handler may have destroyed the window.
  if (sourceDc == nullptr || !IsWindow(window)) return TRUE;

  const winport::PixelSurface target = winport::SurfaceOf(window)->pixels();
  const unsigned constantAlpha = blend != nullptr ? blend->SourceConstantAlpha : 255;
  const bool opaque = (flags & ULW_OPAQUE) != 0 || blend == nullptr || (blend->AlphaFormat & AC_SRC_ALPHA) == 0;
  // The copy is clipped to the surface, which may be smaller than the requested size if the
  // window's size was limited.
  const LONG rows = std::min<LONG>(height, target.height);
  const LONG columns = std::min<LONG>(width, target.width);
  for (LONG y = 0; y < rows; ++y) {
    const std::uint8_t* in = source.bits + static_cast<std::size_t>(from.y + y) * source.stride + from.x * 4;
    std::uint8_t* out = target.bits + static_cast<std::size_t>(y) * target.stride;
    for (LONG x = 0; x < columns; ++x, in += 4, out += 4) {
      // In the opaque case every pixel's alpha is taken as 255.
      const unsigned alpha = opaque ? 255 : in[3];
      // Premultiplied: the constant alpha scales every channel alike.
      out[0] = static_cast<std::uint8_t>((in[0] * constantAlpha + 127) / 255);
      out[1] = static_cast<std::uint8_t>((in[1] * constantAlpha + 127) / 255);
      out[2] = static_cast<std::uint8_t>((in[2] * constantAlpha + 127) / 255);
      out[3] = static_cast<std::uint8_t>((alpha * constantAlpha + 127) / 255);
    }
  }
  if (winport::IsShown(window)) {
    if (WindowPresenter* presenter = WindowPresenter::find(window)) presenter->present(RECT {});
  }
  return TRUE;
}
