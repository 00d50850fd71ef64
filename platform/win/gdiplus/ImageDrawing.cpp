// Drawing images, whole or a source rectangle of them, optionally through a colour matrix.

#include <algorithm>
#include <cmath>

#include "gdiplus/GdiplusObjects.h"

using namespace Gdiplus;
using winport::gdiplus::IsStarted;

namespace {

enum class MatrixKind { Identity, AlphaScale, General };

// The usual layer matrices are cheap: identity draws as is and an alpha scale of at most 1 is the
// painter's opacity. Anything else needs a pass over the pixels.
MatrixKind KindOf(const ColorMatrix& matrix) {
  // Every entry except [3][3] must equal the identity's; any difference makes the matrix General.
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 5; ++column) {
      if (row == 3 && column == 3) continue;
      const REAL identity = row == column ? 1.0f : 0.0f;
      if (matrix.m[row][column] != identity) return MatrixKind::General;
    }
  }
  const REAL alpha = matrix.m[3][3];
  if (alpha == 1.0f) return MatrixKind::Identity;
  // A scale of 0.5 halves the opacity; a negative scale or one above 1 cannot be expressed as
  // opacity and takes the pixel pass.
  return alpha >= 0.0f && alpha <= 1.0f ? MatrixKind::AlphaScale : MatrixKind::General;
}

// Clamped to [0, 1] and then scaled: 0.5 gives 127.5, which rounds to 128.
int ToByte(float value) { return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// GDI+ applies the matrix to straight (not premultiplied) colours.
QImage Transformed(const QImage& source, const ColorMatrix& matrix) {
  QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < source.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      // Unpremultiply first, since the matrix works on straight colours.
      const QRgb straight = qUnpremultiply(in[x]);
      const float channel[4] = {qRed(straight) / 255.0f, qGreen(straight) / 255.0f, qBlue(straight) / 255.0f,
                                qAlpha(straight) / 255.0f};
      float mapped[4];
      for (int column = 0; column < 4; ++column) {
        // Row 4 is the offset added to each output channel, and column 4 is never read. With only
        // m[3][3] at 0.5, an opaque pixel's alpha maps to 0.5, which becomes 128.
        mapped[column] = matrix.m[4][column];
        for (int row = 0; row < 4; ++row) mapped[column] += channel[row] * matrix.m[row][column];
      }
      out[x] = qPremultiply(qRgba(ToByte(mapped[0]), ToByte(mapped[1]), ToByte(mapped[2]), ToByte(mapped[3])));
    }
  }
  return result;
}

const ColorMatrix* MatrixFor(const GpImageAttributes* attributes) {
  if (attributes == nullptr) return nullptr;
  // The bitmap adjustment takes precedence; the default one applies only when the bitmap has none
  // enabled.
  if (attributes->bitmap.enabled) return &attributes->bitmap.matrix;
  if (attributes->fallback.enabled) return &attributes->fallback.matrix;
  return nullptr;
}

bool AllFinite(std::initializer_list<REAL> values) {
  return std::all_of(values.begin(), values.end(), [](REAL value) { return std::isfinite(value); });
}

GpStatus DrawImage(GpGraphics* graphics, GpImage* image, const QRectF& target, const QRectF& source,
                   const GpImageAttributes* attributes) {
  // An empty or negative target or source draws nothing and still returns Ok.
  if (target.width() <= 0 || target.height() <= 0 || source.width() <= 0 || source.height() <= 0) return Ok;
  const QImage& pixels = winport::gdiplus::AsBitmap(image)->image();
  QPainter& painter = graphics->painter();
  const ColorMatrix* matrix = MatrixFor(attributes);
  const MatrixKind kind = matrix == nullptr ? MatrixKind::Identity : KindOf(*matrix);
  switch (kind) {
    case MatrixKind::Identity: painter.drawImage(target, pixels, source); break;
    case MatrixKind::AlphaScale: {
      const qreal opacity = painter.opacity();
      // Multiplies into the painter's current opacity and restores it afterwards, so later drawing
      // is unaffected.
      painter.setOpacity(opacity * matrix->m[3][3]);
      painter.drawImage(target, pixels, source);
      painter.setOpacity(opacity);
      break;
    }
    case MatrixKind::General: {
      // Only the pixels the source rectangle touches go through the matrix.
      const QRect touched = source.toAlignedRect() & pixels.rect();
      if (touched.isEmpty()) return Ok;
      const QImage adjusted = Transformed(pixels.copy(touched), *matrix);
      // Shifting the source by the copy's origin makes it address the same pixels inside the copy:
      // 10.5 becomes 0.5.
      painter.drawImage(target, adjusted, source.translated(-touched.topLeft()));
      break;
    }
  }
  graphics->touched(target);
  return Ok;
}

}  // namespace

GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr || image == nullptr || !AllFinite({x, y, width, height})) return InvalidParameter;
  const QImage& pixels = winport::gdiplus::AsBitmap(image)->image();
  // The whole active frame is scaled into the target, with no colour matrix.
  return DrawImage(graphics, image, QRectF(x, y, width, height), QRectF(pixels.rect()), nullptr);
}

GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height,
                               REAL sourceX, REAL sourceY, REAL sourceWidth, REAL sourceHeight, GpUnit sourceUnit,
                               const GpImageAttributes* attributes, DrawImageAbort, void*) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr || image == nullptr ||
      !AllFinite({x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight})) {
    return InvalidParameter;
  }
  // Only pixel units are handled; the abort callback and its data are ignored.
  if (sourceUnit != UnitPixel) return NotImplemented;
  return DrawImage(graphics, image, QRectF(x, y, width, height), QRectF(sourceX, sourceY, sourceWidth, sourceHeight),
                   attributes);
}
