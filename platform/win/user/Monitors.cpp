/*
 * Answers screen and monitor queries from the list that Screens(true) returns, primary screen
 * first, taken afresh on every call. Monitor handles are not pointers: each is an index into that
 * list plus one. MonitorFromWindow makes such a handle and GetMonitorInfoW turns it back into an
 * index, so a handle names a screen only while the list keeps its order. Handle 1 is always the
 * primary screen.
 */
#include "user/Monitors.h"

#include <algorithm>
#include <optional>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "user/Placement.h"
#include "user/Screens.h"
#include "user/Window.h"

using winport::ScreenInfo;

namespace {

// Monitors are numbered from 1 in the order of Screens(), the primary one first.
HMONITOR HandleOf(std::size_t index) { return reinterpret_cast<HMONITOR>(index + 1); }

// The product is computed in long long so large screens cannot overflow it. Disjoint rectangles
// give a zero or negative width and count as 0. For example, {0,0,100,100} and {50,50,200,200}
// overlap by 50 * 50 = 2500.
long long OverlapArea(const RECT& a, const RECT& b) {
  const long long width = std::min(a.right, b.right) - std::max(a.left, b.left);
  const long long height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

// The squared distance to the nearest pixel inside the rectangle, with right and bottom exclusive.
// For example, for {0,0,100,100} and the point (103,50): dx = 103 - 100 + 1 = 4 and dy = 0, which
// gives 16.
long long DistanceSquared(const RECT& rect, POINT point) {
  const long long dx = point.x < rect.left ? rect.left - point.x : (point.x >= rect.right ? point.x - rect.right + 1 : 0);
  const long long dy = point.y < rect.top ? rect.top - point.y : (point.y >= rect.bottom ? point.y - rect.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

}  // namespace

BOOL SystemParametersInfoW(UINT action, UINT, void* value, UINT) {
  if (action != SPI_GETWORKAREA || value == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::vector<ScreenInfo> screens = winport::Screens(true);
  if (screens.empty()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  *static_cast<RECT*>(value) = screens.front().available;
  return TRUE;
}

int GetSystemMetrics(int index) {
  // Only these two metrics are supported; other indexes give 0.
  if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
  const std::vector<ScreenInfo> screens = winport::Screens(true);
  if (screens.empty()) return 0;
  const RECT& primary = screens.front().geometry;
  return index == SM_CXSCREEN ? primary.right - primary.left : primary.bottom - primary.top;
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
  RECT rect {};
  if (!GetWindowRect(window, &rect)) return nullptr;
  const std::vector<ScreenInfo> screens = winport::Screens(true);
  std::optional<std::size_t> best;
  long long bestArea = 0;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const long long area = OverlapArea(rect, screens[i].geometry);
    // The test is strictly greater, so a screen with no overlap is never picked, and on a tie the
    // earlier screen (the primary one first) is kept.
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  if (best) return HandleOf(*best);
  // Any flag other than MONITOR_DEFAULTTONULL and MONITOR_DEFAULTTOPRIMARY falls through to the
  // nearest screen.
  if (screens.empty() || flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return HandleOf(0);
  // The nearest screen to the window's centre.
  const POINT centre {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < screens.size(); ++i) {
    if (DistanceSquared(screens[i].geometry, centre) < DistanceSquared(screens[nearest].geometry, centre)) nearest = i;
  }
  return HandleOf(nearest);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  if (info == nullptr || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::vector<ScreenInfo> screens = winport::Screens(true);
  // Undoes HandleOf: handle 1 is screens[0].
  const std::uintptr_t number = reinterpret_cast<std::uintptr_t>(monitor);
  if (number == 0 || number > screens.size()) {
    SetLastError(ERROR_INVALID_MONITOR_HANDLE);
    return FALSE;
  }
  const ScreenInfo& screen = screens[number - 1];
  info->rcMonitor = screen.geometry;
  info->rcWork = screen.available;
  info->dwFlags = number == 1 ? MONITORINFOF_PRIMARY : 0;
  if (info->cbSize == sizeof(MONITORINFOEXW)) {
    auto* extended = static_cast<MONITORINFOEXW*>(info);
    // At most 31 characters are copied, so the terminator still fits in the 32-element szDevice;
    // longer names are cut short.
    const std::size_t length = std::min<std::size_t>(screen.name.size(), 31);
    std::copy_n(screen.name.data(), length, extended->szDevice);
    extended->szDevice[length] = 0;
  }
  return TRUE;
}
