#pragma once
// One skin image, decoded once: a strip of equal frames side by side, drawn stretched, centred or
// as a nine-grid (its margins keep their size, the middle stretches). Each frame, and each part of
// a grid, is kept as an image of its own: stretched smoothly, a part then blends only with its own
// pixels, never with the frame or margin beside it.

#include <filesystem>
#include <memory>
#include <vector>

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
  int frameWidth() const { return m_frameWidth; }
  int height() const { return m_height; }

  // The frame (clamped to the strip) over the whole target: through its grid when it has one,
  // else stretched.
  void draw(GpGraphics* graphics, const RECT& target, int frame) const;
  // The frame at its own size, centred in the target.
  void drawCentred(GpGraphics* graphics, const RECT& target, int frame) const;

 private:
  SkinImage(int frameWidth, int height, const ImageGeometry& geometry);
  bool cut(GpBitmap* whole);
  // The frame's pieces: the whole frame, then its grid's nine parts (null for an empty part).
  GpBitmap* const* partsOf(int frame) const;

  const int m_frameWidth;
  const int m_height;
  const ImageGeometry m_geometry;
  std::vector<GpBitmap*> m_parts;
};

}  // namespace dui
}  // namespace vp
