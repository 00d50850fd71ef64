#pragma once
// GDI as the engine uses it: memory device contexts, 32-bit DIB sections as back buffers, and
// copies between device contexts. Pixels are premultiplied BGRA, rows top-down whatever the sign of
// the height (nothing reads them back in bottom-up order). Handles are ids, never addresses.

#include "base/WinTypes.h"

struct HDC__;
using HDC = HDC__*;
using HGDIOBJ = void*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HRGN__;
using HRGN = HRGN__*;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct CIEXYZ {
  LONG ciexyzX;
  LONG ciexyzY;
  LONG ciexyzZ;
};

struct CIEXYZTRIPLE {
  CIEXYZ ciexyzRed;
  CIEXYZ ciexyzGreen;
  CIEXYZ ciexyzBlue;
};

// The version-5 header: the first 40 bytes are a BITMAPINFOHEADER.
struct BITMAPV5HEADER {
  DWORD bV5Size;
  LONG bV5Width;
  LONG bV5Height;
  WORD bV5Planes;
  WORD bV5BitCount;
  DWORD bV5Compression;
  DWORD bV5SizeImage;
  LONG bV5XPelsPerMeter;
  LONG bV5YPelsPerMeter;
  DWORD bV5ClrUsed;
  DWORD bV5ClrImportant;
  DWORD bV5RedMask;
  DWORD bV5GreenMask;
  DWORD bV5BlueMask;
  DWORD bV5AlphaMask;
  DWORD bV5CSType;
  CIEXYZTRIPLE bV5Endpoints;
  DWORD bV5GammaRed;
  DWORD bV5GammaGreen;
  DWORD bV5GammaBlue;
  DWORD bV5Intent;
  DWORD bV5ProfileData;
  DWORD bV5ProfileSize;
  DWORD bV5Reserved;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the header's layout is fixed");
static_assert(sizeof(BITMAPV5HEADER) == 124, "the header's layout is fixed");

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;

// A memory DC with a 1x1 stand-in bitmap selected; a null or any DC is "compatible".
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// 32 bits per pixel only (else null with ERROR_INVALID_PARAMETER); the pixels start zeroed and stay
// valid until the bitmap is deleted. `section` and `offset` must be null and 0.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Bitmaps only: a bitmap is selected into at most one DC at a time. Returns the previous bitmap, or
// null with the last error set.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Bitmaps and regions. Fails for a bitmap still selected into a DC, and for the stand-in bitmaps.
BOOL DeleteObject(HGDIOBJ object);
// A rectangle with corners rounded by an ellipse of the given width and height; right and bottom
// are outside the region. The corners are put in order and the ellipse is limited to the rectangle.
// DeleteObject frees it; GDI+ makes regions from it.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
// SRCCOPY only; copies the part that lies inside both surfaces.
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
