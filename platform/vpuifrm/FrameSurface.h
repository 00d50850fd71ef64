#pragma once
// The back buffer of a skinned window: a DIB section as large as the client area, drawn whole and
// then shown, through the window's DC, or with UpdateLayeredWindow for a layered window.

#include "base/WinTypes.h"
#include "gdi/Gdi.h"

namespace vp {
namespace dui {

class FrameSurface {
 public:
  FrameSurface() = default;
  ~FrameSurface();
  FrameSurface(const FrameSurface&) = delete;
  FrameSurface& operator=(const FrameSurface&) = delete;

  // A memory DC over a buffer of that size (made again when the size changes); null when the
  // size is empty or the buffer cannot be had.
  HDC prepare(int width, int height);
  // Copies the buffer to the DC (a window's).
  void copyTo(HDC target) const;
  // Shows the buffer in a layered window at its size.
  void showLayered(HWND window) const;
  void release();

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previous = nullptr;
  int m_width = 0;
  int m_height = 0;
};

}  // namespace dui
}  // namespace vp
