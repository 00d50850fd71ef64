#pragma once
// The pixels of one window's client area (premultiplied BGRA, rows top-down) and the device
// contexts drawn over them. A surface never changes size: a resized window gets a new one that
// starts with the old pixels, so a DC or painter still bound to the old one draws into valid
// memory. Owning thread only. Internal to the window system.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/WinTypes.h"
#include "gdi/DeviceSurface.h"

namespace winport {

class WindowSurface {
 public:
  WindowSurface(int width, int height);

  PixelSurface pixels();
  int width() const { return m_width; }
  int height() const { return m_height; }
  // 0 outside the surface.
  BYTE alphaAt(POINT point) const;
  std::shared_ptr<WindowSurface> resized(int width, int height) const;

 private:
  std::vector<std::uint8_t> m_bits;
  int m_width;
  int m_height;
};

// What GetDC and BeginPaint draw on: the window's surface as it was when the DC was made. Keeps
// the rectangle that GDI reports as changed.
class WindowDcTarget : public DcTarget {
 public:
  WindowDcTarget(HWND window, std::shared_ptr<WindowSurface> surface);
  PixelSurface surface() override;
  void changed(const RECT& rect) override;

  HWND window() const { return m_window; }
  const RECT& changedRect() const { return m_changed; }

 private:
  HWND m_window;
  std::shared_ptr<WindowSurface> m_surface;
  RECT m_changed {};
};

// The window's surface as large as its client area, made or remade when missing or of another size.
std::shared_ptr<WindowSurface> SurfaceOf(HWND window);
// The window's surface when it has one, without making it.
std::shared_ptr<WindowSurface> ExistingSurfaceOf(HWND window);

RECT UnionRect(const RECT& a, const RECT& b);

}  // namespace winport
