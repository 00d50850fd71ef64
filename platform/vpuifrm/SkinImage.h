#pragma once
// One skin image, decoded once: a strip of equal frames side by side, drawn stretched, centred or
// as a nine-grid (its margins keep their size, the middle stretches).

#include <filesystem>
#include <memory>

#include "base/WinTypes.h"
#include "gdiplus/GdiPlus.h"

namespace vp {
namespace dui {

struct ImageGeometry {
  int frames = 1;
  RECT grid {0, 0, 0, 0};  // left, top, right, bottom margins; all 0: no grid
};

class SkinImage {
 public:
  // Null when the file cannot be decoded.
  static std::unique_ptr<SkinImage> Load(const std::filesystem::path& file, const ImageGeometry& geometry);
  ~SkinImage();
  SkinImage(const SkinImage&) = delete;
  SkinImage& operator=(const SkinImage&) = delete;

  int frameCount() const { return m_geometry.frames; }
  int frameWidth() const { return m_width / m_geometry.frames; }
  int height() const { return m_height; }

  // The frame (clamped to the strip) over the whole target: through its grid when it has one,
  // else stretched.
  void draw(GpGraphics* graphics, const RECT& target, int frame) const;
  // The frame at its own size, centred in the target.
  void drawCentred(GpGraphics* graphics, const RECT& target, int frame) const;

 private:
  SkinImage(GpBitmap* bitmap, int width, int height, const ImageGeometry& geometry);
  void drawPart(GpGraphics* graphics, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight) const;

  GpBitmap* m_bitmap;
  int m_width;
  int m_height;
  ImageGeometry m_geometry;
};

}  // namespace dui
}  // namespace vp
