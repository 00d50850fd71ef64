#include "vpuifrm/SkinImage.h"

#include <algorithm>

#include "kernel/TextConversion.h"

namespace vp {
namespace dui {

std::unique_ptr<SkinImage> SkinImage::Load(const std::filesystem::path& file, const ImageGeometry& geometry) {
  GpBitmap* bitmap = nullptr;
  const std::u16string path = winport::Utf8ToUtf16(file.string());
  if (GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Gdiplus::Ok) return nullptr;
  UINT width = 0;
  UINT height = 0;
  GdipGetImageWidth(bitmap, &width);
  GdipGetImageHeight(bitmap, &height);
  ImageGeometry fitted = geometry;
  fitted.frames = std::clamp(geometry.frames, 1, std::max(1, static_cast<int>(width)));
  return std::unique_ptr<SkinImage>(new SkinImage(bitmap, static_cast<int>(width), static_cast<int>(height), fitted));
}

SkinImage::SkinImage(GpBitmap* bitmap, int width, int height, const ImageGeometry& geometry)
    : m_bitmap(bitmap), m_width(width), m_height(height), m_geometry(geometry) {}

SkinImage::~SkinImage() { GdipDisposeImage(m_bitmap); }

void SkinImage::drawPart(GpGraphics* graphics, int x, int y, int width, int height, int sourceX, int sourceY,
                         int sourceWidth, int sourceHeight) const {
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
  GdipDrawImageRectRect(graphics, m_bitmap, static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                        static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height),
                        static_cast<Gdiplus::REAL>(sourceX), static_cast<Gdiplus::REAL>(sourceY),
                        static_cast<Gdiplus::REAL>(sourceWidth), static_cast<Gdiplus::REAL>(sourceHeight),
                        Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
}

void SkinImage::draw(GpGraphics* graphics, const RECT& target, int frame) const {
  const int frameW = frameWidth();
  const int sourceX = std::clamp(frame, 0, m_geometry.frames - 1) * frameW;
  const int width = target.right - target.left;
  const int height = target.bottom - target.top;
  const RECT& g = m_geometry.grid;
  if (g.left == 0 && g.top == 0 && g.right == 0 && g.bottom == 0) {
    drawPart(graphics, target.left, target.top, width, height, sourceX, 0, frameW, m_height);
    return;
  }
  // Columns and rows of the grid, in the source and in the target.
  const int sourceColumns[4] = {0, static_cast<int>(g.left), frameW - static_cast<int>(g.right), frameW};
  const int sourceRows[4] = {0, static_cast<int>(g.top), m_height - static_cast<int>(g.bottom), m_height};
  const int columns[4] = {0, static_cast<int>(g.left), std::max<int>(g.left, width - g.right), width};
  const int rows[4] = {0, static_cast<int>(g.top), std::max<int>(g.top, height - g.bottom), height};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      drawPart(graphics, target.left + columns[column], target.top + rows[row], columns[column + 1] - columns[column],
               rows[row + 1] - rows[row], sourceX + sourceColumns[column], sourceRows[row],
               sourceColumns[column + 1] - sourceColumns[column], sourceRows[row + 1] - sourceRows[row]);
    }
  }
}

void SkinImage::drawCentred(GpGraphics* graphics, const RECT& target, int frame) const {
  const int frameW = frameWidth();
  const int x = target.left + (target.right - target.left - frameW) / 2;
  const int y = target.top + (target.bottom - target.top - m_height) / 2;
  drawPart(graphics, x, y, frameW, m_height, std::clamp(frame, 0, m_geometry.frames - 1) * frameW, 0, frameW, m_height);
}

}  // namespace dui
}  // namespace vp
