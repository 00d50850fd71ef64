/*
 * Loads an image strip through the GDI+ flat API and splits it into equal-width frames. When the
 * geometry has a nine-grid, it also cuts each frame into nine parts. m_parts holds, for each
 * frame, the whole frame followed by its nine parts when a grid is set, so partsOf finds a frame
 * at its index times 10, or times 1 without a grid. draw stretches the whole frame or its nine
 * parts into a target; drawCentred and drawAtTopLeft draw a frame at its natural size. The image
 * owns every copy and disposes of them.
 */
#include "vpuifrm/SkinImage.h"

#include <algorithm>

#include "kernel/TextConversion.h"

namespace vp {
namespace dui {

namespace {

using Gdiplus::REAL;

constexpr int kGridParts = 9;

bool HasGrid(const RECT& grid) { return grid.left != 0 || grid.top != 0 || grid.right != 0 || grid.bottom != 0; }

// A copy of one rectangle of the image; null when it is empty or cannot be made.
GpBitmap* CopyOf(GpBitmap* whole, int x, int y, int width, int height) {
  // An empty part gives a null entry, which DrawStretched skips.
  if (width <= 0 || height <= 0) return nullptr;
  GpBitmap* copy = nullptr;
  if (GdipCreateBitmapFromScan0(width, height, 0, Gdiplus::PixelFormat32bppPARGB, nullptr, &copy) != Gdiplus::Ok) {
    return nullptr;
  }
  GpGraphics* graphics = nullptr;
  if (GdipGetImageGraphicsContext(copy, &graphics) == Gdiplus::Ok) {
    // SourceCopy keeps the source's alpha instead of blending it onto the blank bitmap.
    GdipSetCompositingMode(graphics, Gdiplus::CompositingModeSourceCopy);
    GdipDrawImageRectRect(graphics, whole, 0, 0, static_cast<REAL>(width), static_cast<REAL>(height),
                          static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                          static_cast<REAL>(height), Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
    GdipDeleteGraphics(graphics);
  }
  return copy;
}

void DrawStretched(GpGraphics* graphics, GpBitmap* bitmap, int x, int y, int width, int height) {
  if (bitmap == nullptr || width <= 0 || height <= 0) return;
  GdipDrawImageRect(graphics, bitmap, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                    static_cast<REAL>(height));
}

}  // namespace

std::unique_ptr<SkinImage> SkinImage::Load(const std::filesystem::path& file, const ImageGeometry& geometry) {
  GpBitmap* whole = nullptr;
  const std::u16string path = winport::Utf8ToUtf16(file.string());
  if (GdipCreateBitmapFromFile(path.c_str(), &whole) != Gdiplus::Ok) return nullptr;
  UINT width = 0;
  UINT height = 0;
  GdipGetImageWidth(whole, &width);
  GdipGetImageHeight(whole, &height);
  ImageGeometry fitted = geometry;
  // Each frame is at least one pixel wide. For example, a 100-pixel strip with 4 frames gives 25
  // each, and frames = 0 becomes 1. With 101 pixels and 4 frames, the last column is never used.
  fitted.frames = std::clamp(geometry.frames, 1, std::max(1, static_cast<int>(width)));
  std::unique_ptr<SkinImage> image(
      new SkinImage(static_cast<int>(width) / fitted.frames, static_cast<int>(height), fitted));
  const bool cut = image->cut(whole);
  GdipDisposeImage(whole);
  // A failed cut discards the whole image.
  return cut ? std::move(image) : nullptr;
}

SkinImage::SkinImage(int frameWidth, int height, const ImageGeometry& geometry)
    : m_frameWidth(frameWidth), m_height(height), m_geometry(geometry) {}

SkinImage::~SkinImage() {
  for (GpBitmap* part : m_parts) {
    if (part != nullptr) GdipDisposeImage(part);
  }
}

bool SkinImage::cut(GpBitmap* whole) {
  const RECT& g = m_geometry.grid;
  // The parts lie inside the frame whatever the margins say: a margin wider than the frame cuts
  // no larger part out of it.
  const int left = std::clamp<int>(g.left, 0, m_frameWidth);
  const int top = std::clamp<int>(g.top, 0, m_height);
  const int columns[4] = {0, left, std::clamp<int>(m_frameWidth - g.right, left, m_frameWidth), m_frameWidth};
  const int rows[4] = {0, top, std::clamp<int>(m_height - g.bottom, top, m_height), m_height};
  for (int frame = 0; frame < m_geometry.frames; ++frame) {
    const int frameLeft = frame * m_frameWidth;
    GpBitmap* copy = CopyOf(whole, frameLeft, 0, m_frameWidth, m_height);
    // Only a failed whole-frame copy aborts. A failed part is stored as null and is not drawn.
    if (copy == nullptr) return false;
    m_parts.push_back(copy);
    if (!HasGrid(g)) continue;
    for (int part = 0; part < kGridParts; ++part) {
      // Parts go in row-major order, so part 4 is the centre and part 8 is the bottom-right
      // corner.
      const int column = part % 3;
      const int row = part / 3;
      m_parts.push_back(CopyOf(whole, frameLeft + columns[column], rows[row], columns[column + 1] - columns[column],
                               rows[row + 1] - rows[row]));
    }
  }
  return true;
}

GpBitmap* const* SkinImage::partsOf(int frame) const {
  const std::size_t perFrame = HasGrid(m_geometry.grid) ? 1 + kGridParts : 1;
  // The frame is clamped into range. For example, with 3 frames, frame 5 draws frame 2, which
  // starts at index 20 when a grid is set.
  return &m_parts[static_cast<std::size_t>(std::clamp(frame, 0, m_geometry.frames - 1)) * perFrame];
}

void SkinImage::draw(GpGraphics* graphics, const RECT& target, int frame) const {
  GpBitmap* const* parts = partsOf(frame);
  const int width = target.right - target.left;
  const int height = target.bottom - target.top;
  const RECT& g = m_geometry.grid;
  if (!HasGrid(g)) {
    DrawStretched(graphics, parts[0], target.left, target.top, width, height);
    return;
  }
  // Corners keep their margin sizes and the middle stretches. For example, width 100 with margins
  // 10 and 10 gives columns 0, 10, 90, 100; width 15 gives 0, 10, 10, 15. A span that comes out
  // zero or negative is skipped.
  const int columns[4] = {0, static_cast<int>(g.left), std::max<int>(g.left, width - g.right), width};
  const int rows[4] = {0, static_cast<int>(g.top), std::max<int>(g.top, height - g.bottom), height};
  for (int part = 0; part < kGridParts; ++part) {
    const int column = part % 3;
    const int row = part / 3;
    DrawStretched(graphics, parts[1 + part], target.left + columns[column], target.top + rows[row],
                  columns[column + 1] - columns[column], rows[row + 1] - rows[row]);
  }
}

void SkinImage::drawCentred(GpGraphics* graphics, const RECT& target, int frame) const {
  // The frame is centred at its natural size. For example, in a target 100 wide, a 30-wide frame
  // starts at left + 35. A frame larger than the target gets a negative offset and reaches beyond
  // it.
  const int x = target.left + (target.right - target.left - m_frameWidth) / 2;
  const int y = target.top + (target.bottom - target.top - m_height) / 2;
  DrawStretched(graphics, partsOf(frame)[0], x, y, m_frameWidth, m_height);
}

void SkinImage::drawAtTopLeft(GpGraphics* graphics, const RECT& target, int frame) const {
  // The frame is drawn at its natural size from the target's corner; the target's size is ignored.
  DrawStretched(graphics, partsOf(frame)[0], target.left, target.top, m_frameWidth, m_height);
}

}  // namespace dui
}  // namespace vp
