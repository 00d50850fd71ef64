#pragma once
// Painting windows: update regions and WM_PAINT, device contexts over a window, and layered
// windows. Each window has its own premultiplied BGRA surface as large as its client area; a
// top-level window shows its surface with its visible children's surfaces drawn over it, each
// clipped to its parent's client area. Owning thread only (else ERROR_ACCESS_DENIED).

#include "base/WinTypes.h"
#include "gdi/Gdi.h"

using COLORREF = DWORD;

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // true when the background still needs erasing (WM_ERASEBKGND answered 0)
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};

constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;
constexpr DWORD ULW_COLORKEY = 0x00000001;
constexpr DWORD ULW_ALPHA = 0x00000002;
constexpr DWORD ULW_OPAQUE = 0x00000004;

// A device context over the window's surface; what is drawn shows when the DC is released. A null
// window (the screen) is refused with ERROR_INVALID_WINDOW_HANDLE.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);  // 1 when released, 0 for a DC that is not the window's

// Sends WM_ERASEBKGND when the update region asks for it, validates the window and returns a DC
// over its surface; rcPaint is the update rectangle. EndPaint shows the painted rectangle.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// The bounding rectangle of the update region (empty when none); nonzero when the region is not
// empty. With `erase`, a pending erase is done now (WM_ERASEBKGND).
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Adds the rectangle (null: the whole client area) to the update region; a visible window with an
// update region gets WM_PAINT after its input and before its timers. Any thread may invalidate.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);

// Layered windows (WS_EX_LAYERED) only (else ERROR_INVALID_PARAMETER): moves and sizes the window
// to `position` and `size` when given, and with a source DC copies `size` pixels from `sourcePoint`
// of its surface (premultiplied BGRA, 8-bit alpha) to the window, scaled by the blend's constant
// alpha; ULW_OPAQUE ignores the pixels' alpha. ULW_COLORKEY is not supported (ERROR_NOT_SUPPORTED).
// A source smaller than the copy fails with ERROR_INVALID_PARAMETER. `screenDc` is not used.
BOOL UpdateLayeredWindow(HWND window, HDC screenDc, const POINT* position, const SIZE* size, HDC sourceDc,
                         const POINT* sourcePoint, COLORREF colorKey, const BLENDFUNCTION* blend, DWORD flags);
