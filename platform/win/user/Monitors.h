#pragma once
// Screens as the GUI application's QScreens report them: the work area and the monitors. The
// first call starts the GUI application when the process has none (see GuiApplication.h).

#include "base/WinTypes.h"

struct HMONITOR__;
using HMONITOR = HMONITOR__*;

struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};

// Passed where a MONITORINFO is asked for, with cbSize telling which it is.
struct MONITORINFOEXW : MONITORINFO {
  WCHAR szDevice[32];
};

constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// SPI_GETWORKAREA only: the primary screen's available area into the RECT at `value`. Other actions
// fail with ERROR_INVALID_PARAMETER; no screen at all with ERROR_NOT_SUPPORTED.
BOOL SystemParametersInfoW(UINT action, UINT param, void* value, UINT winIni);
// The monitor that holds most of the window; for a window on none, as the flags say (the primary
// monitor or the nearest one, or null). An invalid window gives null (ERROR_INVALID_WINDOW_HANDLE).
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
// cbSize must be that of MONITORINFO or MONITORINFOEXW (else ERROR_INVALID_PARAMETER); an unknown
// monitor fails with ERROR_INVALID_MONITOR_HANDLE.
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
// SM_CXSCREEN and SM_CYSCREEN: the primary screen's width and height; 0 for other indexes or
// without a screen.
int GetSystemMetrics(int index);

namespace winport {

// Tests: the primary screen's rectangle and work area as SystemParametersInfoW, GetSystemMetrics
// and the monitor calls report them, in place of what the screen says; null puts the screen's back.
void SetPrimaryScreenForTesting(const RECT* screen, const RECT* workArea);

}  // namespace winport
