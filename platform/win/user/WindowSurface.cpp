/*
 * Keeps each window's client pixels as a flat buffer of 4 bytes a pixel, and the DC target that
 * GDI draws through. SurfaceOf sizes the surface under the table lock from the window's rectangle.
 * When the size differs it swaps in a copy made by resized, so a DC still holding the old
 * shared_ptr keeps drawing into the old buffer. WindowDcTarget collects the changed area with
 * UnionRect, to be read later through changedRect.
 */
#include "user/WindowSurface.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "user/WindowTable.h"

namespace winport {

namespace {

constexpr int kBytesPerPixel = 4;

}  // namespace

// Negative sizes are clamped to 0, so an inverted rectangle gives an empty buffer instead of a
// huge allocation from a negative value turned into size_t.
WindowSurface::WindowSurface(int width, int height)
    : m_bits(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) *
             kBytesPerPixel),
      m_width(std::max(width, 0)),
      m_height(std::max(height, 0)) {}

PixelSurface WindowSurface::pixels() {
  // A surface with either side 0 hands out a default PixelSurface rather than a pointer into an
  // empty vector.
  if (m_bits.empty()) return {};
  return PixelSurface {m_bits.data(), m_width, m_height, m_width * kBytesPerPixel};
}

BYTE WindowSurface::alphaAt(POINT point) const {
  if (point.x < 0 || point.y < 0 || point.x >= m_width || point.y >= m_height) return 0;
  // Byte 3 of each pixel is alpha; e.g. point (2,1) on a surface 10 wide reads byte (1*10+2)*4+3 =
  // 51.
  return m_bits[(static_cast<std::size_t>(point.y) * m_width + point.x) * kBytesPerPixel + 3];
}

std::shared_ptr<WindowSurface> WindowSurface::resized(int width, int height) const {
  auto surface = std::make_shared<WindowSurface>(width, height);
  // Copies only the overlap, row by row because the two strides differ: going from 100x50 to 80x60
  // copies 50 rows of 320 bytes, and the new rows stay zero.
  const int rows = std::min(m_height, surface->m_height);
  const std::size_t rowBytes = static_cast<std::size_t>(std::min(m_width, surface->m_width)) * kBytesPerPixel;
  for (int row = 0; row < rows; ++row) {
    std::memcpy(surface->m_bits.data() + static_cast<std::size_t>(row) * surface->m_width * kBytesPerPixel,
                m_bits.data() + static_cast<std::size_t>(row) * m_width * kBytesPerPixel, rowBytes);
  }
  return surface;
}

WindowDcTarget::WindowDcTarget(HWND window, std::shared_ptr<WindowSurface> surface)
    : m_window(window), m_surface(std::move(surface)) {}

PixelSurface WindowDcTarget::surface() { return m_surface->pixels(); }

void WindowDcTarget::changed(const RECT& rect) { m_changed = UnionRect(m_changed, rect); }

std::shared_ptr<WindowSurface> SurfaceOf(HWND window) {
  std::shared_ptr<WindowSurface> surface;
  WindowTable::instance().update(window, [&surface](WindowData& data) {
    // A minimised window keeps its pixels for the restore.
    const int width = data.rect.right - data.rect.left;
    const int height = data.rect.bottom - data.rect.top;
    if (data.surface == nullptr) {
      data.surface = std::make_shared<WindowSurface>(width, height);
    } else if (data.surface->width() != std::max(width, 0) || data.surface->height() != std::max(height, 0)) {
      // A surface never changes in place; the record gets a new one, and the old one lives on
      // while any DC shares it.
      data.surface = data.surface->resized(width, height);
    }
    surface = data.surface;
  });
  return surface;
}

std::shared_ptr<WindowSurface> ExistingSurfaceOf(HWND window) {
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  return data ? data->surface : nullptr;
}

RECT UnionRect(const RECT& a, const RECT& b) {
  if (IsRectEmptyArea(a)) return b;
  if (IsRectEmptyArea(b)) return a;
  return RECT {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

}  // namespace winport
