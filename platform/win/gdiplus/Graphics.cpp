// Graphics: the painter over a surface, its settings, states, transform and clip, and the plain
// shapes it fills and draws.

#include <algorithm>
#include <cmath>

#include "gdi/DeviceSurface.h"
#include "gdiplus/GdiplusObjects.h"

using namespace Gdiplus;
using winport::gdiplus::ColorOf;
using winport::gdiplus::IsStarted;

namespace {

// A DC's pixels as an image that draws straight into them (no copy), kept alive with the surface.
struct DcImage {
  // Declared before image, so it is destroyed after it and the pixels outlive the QImage that
  // points into them.
  winport::HeldSurface held;
  QImage image;
};

// A memory DC with only its 1x1 stand-in bitmap still measures text: it draws into a scratch pixel.
QImage ImageOver(const winport::PixelSurface& surface) {
  // Drawing then lands in a 1x1 image of its own instead of in the DC.
  if (surface.empty()) {
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    return scratch;
  }
  // This constructor wraps the bits without copying, so painting writes straight into the DC's
  // pixels with the surface's own stride.
  return QImage(surface.bits, surface.width, surface.height, surface.stride, QImage::Format_ARGB32_Premultiplied);
}

// Every mode but nearest neighbour smooths, InterpolationModeDefault included.
bool SmoothImages(InterpolationMode mode) { return mode != InterpolationModeNearestNeighbor; }
bool SmoothText(TextRenderingHint hint) {
  return hint != TextRenderingHintSingleBitPerPixelGridFit && hint != TextRenderingHintSingleBitPerPixel;
}

// Qt applies the path under the painter's current world transform. Intersect with no clip yet
// replaces, since intersecting an unbounded clip gives the shape itself; union with no clip leaves
// everything visible. Other combine modes report NotImplemented and leave the clip as it was.
GpStatus Clip(GpGraphics* graphics, const QPainterPath& shape, CombineMode mode) {
  QPainter& painter = graphics->painter();
  switch (mode) {
    case CombineModeReplace: painter.setClipPath(shape, Qt::ReplaceClip); break;
    case CombineModeIntersect:
      painter.setClipPath(shape, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
      break;
    case CombineModeUnion:
      // Without a clip everything is visible already; Qt 5 has no union of clips of its own.
      if (painter.hasClipping()) painter.setClipPath(painter.clipPath().united(shape), Qt::ReplaceClip);
      break;
    default: return NotImplemented;
  }
  return Ok;
}

bool IsFiniteRect(REAL x, REAL y, REAL width, REAL height) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
}

}  // namespace

GpGraphics::GpGraphics(QImage* image, std::shared_ptr<void> keeper, HDC dc)
    : m_image(image), m_keeper(std::move(keeper)), m_dc(dc) {
  // When begin fails the painter stays inactive; both creators check isActive() and report
  // OutOfMemory.
  if (!m_painter.begin(m_image)) return;
  // GDI+'s defaults: shapes unsmoothed, images bilinear, text smoothed.
  m_painter.setRenderHint(QPainter::SmoothPixmapTransform, SmoothImages(m_settings.interpolation));
  m_painter.setRenderHint(QPainter::TextAntialiasing, SmoothText(m_settings.textHint));
}

GpGraphics::~GpGraphics() {
  // Ending first makes the painter finish writing into the image before the DC is told of the
  // change.
  if (m_painter.isActive()) m_painter.end();
  if (m_dc != nullptr && !m_changed.isEmpty()) {
    // QRect's right() and bottom() are inclusive, RECT's are exclusive: a change from x=10 to x=14
    // is sent as left 10, right 15.
    winport::NotifyDcChanged(m_dc, RECT {m_changed.left(), m_changed.top(), m_changed.right() + 1, m_changed.bottom() + 1});
  }
}

void GpGraphics::touched(const QRectF& area) {
  // Only a Graphics created over a DC that has a target records changes.
  if (m_dc == nullptr) return;
  // One pixel around for pens and smoothing.
  const QRect device = m_painter.worldTransform().mapRect(area).toAlignedRect().adjusted(-1, -1, 1, 1);
  // Clipped to the image and united with the running rectangle; an empty m_changed simply takes
  // the new rectangle.
  m_changed |= device & m_image->rect();
}

void GpGraphics::touchedAll() {
  if (m_dc != nullptr) m_changed = m_image->rect();
}

GpStatus GdipCreateFromHDC(HDC dc, GpGraphics** graphics) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr) return InvalidParameter;
  *graphics = nullptr;
  // The surface travels as the keeper, so the DC's pixels stay held for as long as the Graphics
  // lives.
  auto surface = std::make_shared<DcImage>();
  if (!winport::HoldSurfaceOfDc(dc, &surface->held)) return InvalidParameter;
  surface->image = ImageOver(surface->held.surface);
  const HDC notified = winport::TargetOfDc(dc) != nullptr ? dc : nullptr;
  // The pointer is taken before the move below empties `surface`; it stays valid because the
  // object itself does not move.
  QImage* image = &surface->image;
  auto made = std::make_unique<GpGraphics>(image, std::move(surface), notified);
  // Returning here destroys `made`, which releases the held surface.
  if (!made->isActive()) return OutOfMemory;
  *graphics = made.release();
  return Ok;
}

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr) return InvalidParameter;
  *graphics = nullptr;
  if (image == nullptr) return InvalidParameter;
  winport::gdiplus::Bitmap* bitmap = winport::gdiplus::AsBitmap(image);
  // Draws into the frame active at this moment, and sharing `frames` keeps its pixels alive even
  // if the bitmap is disposed first.
  auto made = std::make_unique<GpGraphics>(&bitmap->image(), bitmap->frames, nullptr);
  if (!made->isActive()) return OutOfMemory;
  *graphics = made.release();
  return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
  if (graphics == nullptr) return InvalidParameter;
  delete graphics;
  return Ok;
}

GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr) return InvalidParameter;
  // The whole surface within the clip, replacing what was there.
  QPainter& painter = graphics->painter();
  // Saving and restoring leaves the caller's transform, opacity and composition untouched, while
  // the clip stays in force.
  painter.save();
  painter.resetTransform();
  painter.setOpacity(1.0);
  // Source replaces pixels alpha and all, so a transparent colour clears instead of blending to
  // nothing.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(graphics->image().rect(), ColorOf(color));
  painter.restore();
  graphics->touchedAll();
  return Ok;
}

GpStatus GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr || state == nullptr) return InvalidParameter;
  *state = graphics->nextStateToken();
  graphics->painter().save();
  // Exactly one painter save per entry keeps the painter's stack aligned with `saved`.
  graphics->savedStates().push_back({*state, graphics->settings()});
  return Ok;
}

GpStatus GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr) return InvalidParameter;
  std::vector<GpGraphics::SavedState>& saved = graphics->savedStates();
  const auto found = std::find_if(saved.begin(), saved.end(),
                                  [state](const GpGraphics::SavedState& entry) { return entry.token == state; });
  // An unknown token, or one already restored, is ignored and still returns Ok.
  if (found == saved.end()) return Ok;
  graphics->settings() = found->settings;
  // Restoring one state also drops every state saved after it: with tokens 1, 2 and 3 saved,
  // restoring 2 pops the painter twice and leaves only 1.
  for (auto count = saved.end() - found; count > 0; --count) graphics->painter().restore();
  saved.erase(found, saved.end());
  return Ok;
}

GpStatus GdipSetWorldTransform(GpGraphics* graphics, GpMatrix* matrix) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr || matrix == nullptr) return InvalidParameter;
  // Replaces the transform rather than multiplying into it.
  graphics->painter().setWorldTransform(matrix->transform);
  return Ok;
}

GpStatus GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr || !IsFiniteRect(x, y, width, height)) return InvalidParameter;
  QPainterPath shape;
  // A negative width describes the same rectangle: x 10 with width -4 becomes x 6 with width 4.
  shape.addRect(QRectF(x, y, width, height).normalized());
  return Clip(graphics, shape, mode);
}

GpStatus GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, CombineMode mode) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr || region == nullptr) return InvalidParameter;
  return Clip(graphics, region->path, mode);
}

GpStatus GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr) return InvalidParameter;
  // The composition mode lives in the painter, so save and restore carry it; the enum is kept in
  // settings for GdipGetCompositingMode.
  if (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy) return InvalidParameter;
  graphics->settings().compositingMode = mode;
  graphics->painter().setCompositionMode(mode == CompositingModeSourceCopy ? QPainter::CompositionMode_Source
                                                                           : QPainter::CompositionMode_SourceOver);
  return Ok;
}

GpStatus GdipGetCompositingMode(GpGraphics* graphics, CompositingMode* mode) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr || mode == nullptr) return InvalidParameter;
  *mode = graphics->settings().compositingMode;
  return Ok;
}

GpStatus GdipSetCompositingQuality(GpGraphics* graphics, CompositingQuality quality) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr) return InvalidParameter;
  // The range check relies on the enum's values running in order from Default to AssumeLinear.
  if (quality < CompositingQualityDefault || quality > CompositingQualityAssumeLinear) return InvalidParameter;
  // Qt blends one way only; the setting is kept for the state.
  graphics->settings().compositingQuality = quality;
  return Ok;
}

GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr) return InvalidParameter;
  if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) return InvalidParameter;
  graphics->settings().interpolation = mode;
  graphics->painter().setRenderHint(QPainter::SmoothPixmapTransform, SmoothImages(mode));
  return Ok;
}

GpStatus GdipSetTextRenderingHint(GpGraphics* graphics, TextRenderingHint hint) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr) return InvalidParameter;
  if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit) return InvalidParameter;
  graphics->settings().textHint = hint;
  graphics->painter().setRenderHint(QPainter::TextAntialiasing, SmoothText(hint));
  return Ok;
}

GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr || brush == nullptr || !IsFiniteRect(x, y, width, height)) return InvalidParameter;
  // An empty or inverted rectangle succeeds without drawing.
  if (width <= 0 || height <= 0) return Ok;
  const QRectF area(x, y, width, height);
  graphics->painter().fillRect(area, winport::gdiplus::AsSolidFill(brush)->color);
  graphics->touched(area);
  return Ok;
}

GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr || pen == nullptr || !IsFiniteRect(x, y, width, height)) return InvalidParameter;
  // Unlike filling, a width or height of zero still draws, tracing a line.
  if (width < 0 || height < 0) return Ok;
  const QRectF area(x, y, width, height);
  QPainter& painter = graphics->painter();
  painter.setPen(pen->pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);
  graphics->touched(area);
  return Ok;
}

GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr || pen == nullptr || !IsFiniteRect(x1, y1, x2, y2)) return InvalidParameter;
  QPainter& painter = graphics->painter();
  painter.setPen(pen->pen);
  painter.drawLine(QLineF(x1, y1, x2, y2));
  // Endpoints can come in any order, so the box is normalized; a horizontal line gives zero
  // height, which touched() still pads to a visible band.
  graphics->touched(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
  return Ok;
}
