/*
 * Keeps one 32-bit, top-down DIB section selected into a memory DC. prepare builds it again only
 * when the size changes. The host draws into that DC, then copies it to a window DC or hands it to
 * UpdateLayeredWindow. The destructor releases it.
 */
#include "vpuifrm/FrameSurface.h"

#include "user/Painting.h"

namespace vp {
namespace dui {

FrameSurface::~FrameSurface() { release(); }

void FrameSurface::release() {
  if (m_dc != nullptr) {
    // The bitmap is swapped out for the DC's previous object before DeleteDC and DeleteObject,
    // since a bitmap still selected into a DC should not be deleted.
    SelectObject(m_dc, m_previous);
    DeleteDC(m_dc);
  }
  if (m_bitmap != nullptr) DeleteObject(m_bitmap);
  m_dc = nullptr;
  m_bitmap = nullptr;
  m_previous = nullptr;
  m_width = 0;
  m_height = 0;
}

HDC FrameSurface::prepare(int width, int height) {
  // A minimized or empty client gives null and keeps the old buffer.
  if (width <= 0 || height <= 0) return nullptr;
  if (m_dc != nullptr && width == m_width && height == m_height) return m_dc;
  release();
  BITMAPINFO info {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows top-down, so row 0 is the top of the window.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // On failure everything stays released with size 0, so the next prepare tries again.
  if (m_bitmap == nullptr) return nullptr;
  m_dc = CreateCompatibleDC(nullptr);
  m_previous = SelectObject(m_dc, m_bitmap);
  m_width = width;
  m_height = height;
  return m_dc;
}

void FrameSurface::copyTo(HDC target) const {
  if (m_dc != nullptr) BitBlt(target, 0, 0, m_width, m_height, m_dc, 0, 0, SRCCOPY);
}

void FrameSurface::showLayered(HWND window) const {
  if (m_dc == nullptr) return;
  const SIZE size {m_width, m_height};
  const POINT origin {0, 0};
  // AC_SRC_ALPHA with a constant alpha of 255 lets the buffer's own alpha channel decide
  // transparency.
  const BLENDFUNCTION blend {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(window, nullptr, nullptr, &size, m_dc, &origin, 0, &blend, ULW_ALPHA);
}

}  // namespace dui
}  // namespace vp
