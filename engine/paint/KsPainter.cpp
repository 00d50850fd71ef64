/*
 * Turns the painter's calls into GDI+ flat-API calls on the device's Graphics, which is fetched
 * anew at each call, so a device without one turns the call into a no-op. Each brush, pen and
 * matrix is created and deleted within its call. Saved states live in the device's vector, not in
 * the painter, so states pushed by one painter can be popped by another painter on the same
 * device. Nine-grid drawing cuts the pixmap by the margins and draws corners and tiled edges piece
 * by piece.
 */
#include "paint/KsPainter.h"

#include "paint/KsGdiplusText.h"
#include "paint/KsMemoryPaintDevice.h"
#include "paint/KsPixmap.h"
#include "paint/KsRegion.h"
#include "paint/KsTransform.h"

using Gdiplus::REAL;

namespace {

// Replaces alpha 255 in drawText; every other alpha is passed through unchanged.
constexpr std::uint8_t kOpaqueTextAlpha = 254;

// Maps ClipOperation to a GDI+ mode: 2 intersects, 3 unites, and any other value, unknown ones
// included, replaces the clip.
Gdiplus::CombineMode CombineModeOf(int operation) {
  switch (operation) {
    case KsPainter::IntersectClip: return Gdiplus::CombineModeIntersect;
    case KsPainter::UniteClip: return Gdiplus::CombineModeUnion;
    default: return Gdiplus::CombineModeReplace;
  }
}

REAL F(double value) { return static_cast<REAL>(value); }

// One piece of the nine-grid: source (x, y, width, height) to the target's top-left, unscaled.
void DrawPiece(GpGraphics* graphics, GpImage* image, int sourceX, int sourceY, int width, int height, int targetX,
               int targetY) {
  // Skips empty pieces, such as a zero margin or a centre the margins have used up.
  if (width <= 0 || height <= 0) return;
  GdipDrawImageRectRect(graphics, image, F(targetX), F(targetY), F(width), F(height), F(sourceX), F(sourceY), F(width),
                        F(height), Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
}

// Whole tiles of `tile` along `span` from `start`, then the part that is left over.
template <typename DrawTile>
void Tile(int span, int tile, int start, DrawTile drawTile) {
  // Stops on an empty tile or span, which also keeps the division below off zero. Example: span
  // 25, tile 10, start 5 draws at 5 (10 wide), 15 (10 wide), then 25 (5 wide).
  if (tile <= 0 || span <= 0) return;
  int at = start;
  for (int i = 0; i < span / tile; ++i, at += tile) drawTile(at, tile);
  if (span % tile > 0) drawTile(at, span % tile);
}

// A null device and a device without a Graphics look the same to every caller.
GpGraphics* GraphicsOf(const KsMemoryPaintDevice* device) { return device != nullptr ? device->graphics() : nullptr; }

}  // namespace

KsPainter::KsPainter(KsMemoryPaintDevice* device) : m_device(device) {}

void KsPainter::fillRect(const KsRectF& rect, const KsColor& color) {
  GpGraphics* graphics = GraphicsOf(m_device);
  if (graphics == nullptr) return;
  GpSolidFill* brush = nullptr;
  GdipCreateSolidFill(color.toArgb(), &brush);
  GdipFillRectangle(graphics, brush, F(rect.x), F(rect.y), F(rect.width), F(rect.height));
  GdipDeleteBrush(brush);
}

void KsPainter::drawRect(const KsRectF& rect, const KsColor& color) {
  GpGraphics* graphics = GraphicsOf(m_device);
  if (graphics == nullptr) return;
  GpPen* pen = nullptr;
  // The width is in world units, so a scaling transform scales the outline too.
  GdipCreatePen1(color.toArgb(), 1.0f, Gdiplus::UnitWorld, &pen);
  GdipDrawRectangle(graphics, pen, F(rect.x), F(rect.y), F(rect.width), F(rect.height));
  GdipDeletePen(pen);
}

void KsPainter::drawLine(const KsPoint& from, const KsPoint& to, const KsColor& color) {
  GpGraphics* graphics = GraphicsOf(m_device);
  if (graphics == nullptr) return;
  GpPen* pen = nullptr;
  GdipCreatePen1(color.toArgb(), 1.0f, Gdiplus::UnitWorld, &pen);
  GdipDrawLine(graphics, pen, F(from.x), F(from.y), F(to.x), F(to.y));
  GdipDeletePen(pen);
}

void KsPainter::drawPixmap(int x, int y, int width, int height, const KsPixmap& pixmap) {
  GpGraphics* graphics = GraphicsOf(m_device);
  if (graphics == nullptr || pixmap.isNull()) return;
  GdipDrawImageRect(graphics, pixmap.gpImage(), F(x), F(y), F(width), F(height));
}

void KsPainter::drawPixmap(const KsRect& target, const KsPixmap& pixmap, const KsRect& source) {
  GpGraphics* graphics = GraphicsOf(m_device);
  if (graphics == nullptr || pixmap.isNull()) return;
  GdipDrawImageRectRect(graphics, pixmap.gpImage(), F(target.left), F(target.top), F(target.width()),
                        F(target.height()), F(source.left), F(source.top), F(source.width()), F(source.height()),
                        Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
}

void KsPainter::drawNineGrid(const KsRect& target, const KsPixmap& pixmap, const KsMargins& margins) {
  GpGraphics* graphics = GraphicsOf(m_device);
  if (graphics == nullptr || pixmap.isNull()) return;
  GpImage* image = pixmap.gpImage();
  const KsSize size = pixmap.size();
  const int l = margins.left;
  const int t = margins.top;
  const int r = margins.right;
  const int b = margins.bottom;
  // The source's edge lengths between the margins. Example: a 30 x 30 pixmap with margins of 10
  // has a 10-pixel centre each way.
  const int centreWidth = size.width - l - r;
  const int centreHeight = size.height - t - b;
  const int x0 = target.left;
  const int y0 = target.top;
  // The target is inclusive, so the far pieces start at right - r + 1: with right 94 and r 10 the
  // right column covers 85..94.
  const int x1 = target.right;
  const int y1 = target.bottom;

  if (l >= 1 && t >= 1) DrawPiece(graphics, image, 0, 0, l, t, x0, y0);
  if (r >= 1 && t >= 1) DrawPiece(graphics, image, l + centreWidth, 0, r, t, x1 - r + 1, y0);
  if (l >= 1 && b >= 1) DrawPiece(graphics, image, 0, t + centreHeight, l, b, x0, y1 - b + 1);
  if (r >= 1 && b >= 1) DrawPiece(graphics, image, l + centreWidth, t + centreHeight, r, b, x1 - r + 1, y1 - b + 1);

  // Top and bottom edges: the span between the corners is tiled with centreWidth-wide cuts from x
  // = l in the source. Example: target 0..94 with margins 10 and centre 10 gives span 75, seven
  // whole tiles from x 10 and a 5-pixel tile at 80 taken from the left of the source edge.
  if (centreWidth > 0 && (t >= 1 || b >= 1)) {
    Tile((x1 - x0 + 1) - l - r, centreWidth, x0 + l, [&](int x, int width) {
      if (t >= 1) DrawPiece(graphics, image, l, 0, width, t, x, y0);
      if (b >= 1) DrawPiece(graphics, image, l, t + centreHeight, width, b, x, y1 - b + 1);
    });
  }
  // Left and right edges, tiled the same way down the target's height.
  if (centreHeight >= 1 && (l >= 1 || r >= 1)) {
    Tile((y1 - y0 + 1) - t - b, centreHeight, y0 + t, [&](int y, int height) {
      if (l >= 1) DrawPiece(graphics, image, 0, t, l, height, x0, y);
      if (r >= 1) DrawPiece(graphics, image, l + centreWidth, t, r, height, x1 - r + 1, y);
    });
  }
}

void KsPainter::drawText(const KsRectF& layout, const KsString& text, const KsTextStyle& style) {
  GpGraphics* graphics = GraphicsOf(m_device);
  if (graphics == nullptr) return;
  KsColor color = style.color();
  if (color.alpha == 255) color.alpha = kOpaqueTextAlpha;
  const KsGdiplusFont font(style);
  // A style whose font GDI+ cannot make draws nothing.
  if (font.get() == nullptr) return;
  // The same flag KsTextStyle::naturalRect measures with.
  const KsGdiplusStringFormat format(Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  GpSolidFill* brush = nullptr;
  GdipCreateSolidFill(color.toArgb(), &brush);
  const Gdiplus::RectF rect {F(layout.x), F(layout.y), F(layout.width), F(layout.height)};
  GdipDrawString(graphics, text.data(), text.length(), font.get(), &rect, format.get(), brush);
  GdipDeleteBrush(brush);
}

void KsPainter::save() {
  GpGraphics* graphics = GraphicsOf(m_device);
  if (graphics == nullptr) return;
  Gdiplus::GraphicsState state = 0;
  // Only a successful save is pushed, so restore never pops a state GDI+ did not hand out.
  if (GdipSaveGraphics(graphics, &state) == Gdiplus::Ok) m_device->savedStates().push_back(state);
}

void KsPainter::restore() {
  GpGraphics* graphics = GraphicsOf(m_device);
  if (graphics == nullptr || m_device->savedStates().empty()) return;
  // Restores the newest state and then drops it, so saves and restores pair last-in first-out.
  GdipRestoreGraphics(graphics, m_device->savedStates().back());
  m_device->savedStates().pop_back();
}

void KsPainter::setTransform(const KsTransform& transform) {
  GpGraphics* graphics = GraphicsOf(m_device);
  if (graphics == nullptr) return;
  GpMatrix* matrix = nullptr;
  // Passes m11, m12, m21, m22, dx, dy as GDI+'s six affine elements in that order.
  GdipCreateMatrix2(F(transform.m11()), F(transform.m12()), F(transform.m21()), F(transform.m22()), F(transform.dx()),
                    F(transform.dy()), &matrix);
  GdipSetWorldTransform(graphics, matrix);
  GdipDeleteMatrix(matrix);
}

void KsPainter::setClipRect(const KsRect& rect, int operation) {
  GpGraphics* graphics = GraphicsOf(m_device);
  if (graphics == nullptr) return;
  GdipSetClipRect(graphics, F(rect.left), F(rect.top), F(rect.width()), F(rect.height()), CombineModeOf(operation));
}

void KsPainter::setClipRegion(const KsRegion& region, int operation) {
  GpGraphics* graphics = GraphicsOf(m_device);
  // A region GDI+ could not make leaves the clip unchanged.
  if (graphics == nullptr || region.gpRegion() == nullptr) return;
  GdipSetClipRegion(graphics, region.gpRegion(), CombineModeOf(operation));
}
