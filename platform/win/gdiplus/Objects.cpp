// The small objects that drawing calls take: brushes, pens, matrices, regions, image attributes.

#include <cmath>

#include "gdi/DeviceSurface.h"
#include "gdiplus/GdiplusObjects.h"
#include "gdiplus/Units.h"

using namespace Gdiplus;
using winport::gdiplus::ColorOf;
using winport::gdiplus::IsStarted;

// Start-up is checked before the arguments, so a null out-pointer before GdiplusStartup reports
// GdiplusNotInitialized; on either failure *brush is left unwritten.
GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (brush == nullptr) return InvalidParameter;
  *brush = new winport::gdiplus::SolidFill(ColorOf(color));
  return Ok;
}

// None of the delete calls here checks IsStarted, so objects can still be freed after the last
// GdiplusShutdown; null is the only input they refuse.
GpStatus GdipDeleteBrush(GpBrush* brush) {
  if (brush == nullptr) return InvalidParameter;
  delete brush;
  return Ok;
}

GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (pen == nullptr) return InvalidParameter;
  *pen = nullptr;
  // *pen has just been cleared, so every failure below leaves the caller holding null.
  double pixelsPerUnit = 0;
  // NaN, infinite and negative widths are refused, but zero is accepted; UnitDisplay and unknown
  // units fail in PixelsPerUnit.
  if (!std::isfinite(width) || width < 0 || !winport::gdiplus::PixelsPerUnit(unit, &pixelsPerUnit)) {
    return InvalidParameter;
  }
  auto* made = new GpPen();
  // The width becomes pixels at 96 dpi: a 1-point pen is 1 × 96 / 72 ≈ 1.33 px and so gets flat
  // caps, while 0.75 point is exactly 1 px and gets square caps.
  made->pen = QPen(ColorOf(color), width * pixelsPerUnit);
  // GDI+ draws both end points of a thin line; thick ones end flat at the points.
  made->pen.setCapStyle(made->pen.widthF() <= 1 ? Qt::SquareCap : Qt::FlatCap);
  made->pen.setJoinStyle(Qt::MiterJoin);
  *pen = made;
  return Ok;
}

GpStatus GdipDeletePen(GpPen* pen) {
  if (pen == nullptr) return InvalidParameter;
  delete pen;
  return Ok;
}

GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (matrix == nullptr) return InvalidParameter;
  *matrix = new GpMatrix {QTransform(m11, m12, m21, m22, dx, dy)};
  return Ok;
}

GpStatus GdipDeleteMatrix(GpMatrix* matrix) {
  if (matrix == nullptr) return InvalidParameter;
  delete matrix;
  return Ok;
}

GpStatus GdipCreateRegionHrgn(HRGN region, GpRegion** gpRegion) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (gpRegion == nullptr) return InvalidParameter;
  *gpRegion = nullptr;
  winport::RoundRectShape shape;
  // Fails for a handle ShapeOfRegion does not recognise, such as one already deleted; *gpRegion
  // then stays null.
  if (!winport::ShapeOfRegion(region, &shape)) return InvalidParameter;
  // Adding 0.0 first makes each subtraction happen in double, so extreme coordinates cannot
  // overflow int; for 0, 0, 40, 40 the box is 40 by 40.
  const QRectF box(shape.left, shape.top, 0.0 + shape.right - shape.left, 0.0 + shape.bottom - shape.top);
  auto* made = new GpRegion();
  // The shape's ellipse sizes are full diameters while Qt takes radii, so an ellipse of 20 by 20
  // gives corners of radius 10; a zero in either size gives a plain rectangle.
  if (shape.ellipseWidth > 0 && shape.ellipseHeight > 0) {
    made->path.addRoundedRect(box, shape.ellipseWidth / 2.0, shape.ellipseHeight / 2.0);
  } else {
    made->path.addRect(box);
  }
  *gpRegion = made;
  return Ok;
}

GpStatus GdipCloneRegion(GpRegion* region, GpRegion** clone) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (clone == nullptr) return InvalidParameter;
  *clone = nullptr;
  if (region == nullptr) return InvalidParameter;
  *clone = new GpRegion(*region);
  return Ok;
}

GpStatus GdipDeleteRegion(GpRegion* region) {
  if (region == nullptr) return InvalidParameter;
  delete region;
  return Ok;
}

GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (attributes == nullptr) return InvalidParameter;
  *attributes = new GpImageAttributes();
  return Ok;
}

GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                           const ColorMatrix* colorMatrix, const ColorMatrix*, ColorMatrixFlags flags) {
  if (!IsStarted()) return GdiplusNotInitialized;
  // A matrix is needed only when enabling; disabling with a null matrix is accepted.
  if (attributes == nullptr || (enable && colorMatrix == nullptr)) return InvalidParameter;
  if (flags != ColorMatrixFlagsDefault) return NotImplemented;
  GpImageAttributes::Adjustment* adjustment = nullptr;
  switch (type) {
    case ColorAdjustTypeDefault: adjustment = &attributes->fallback; break;
    case ColorAdjustTypeBitmap: adjustment = &attributes->bitmap; break;
    default: return NotImplemented;  // only images are drawn with attributes
  }
  // Any nonzero BOOL enables; disabling keeps the stored matrix but marks it off.
  adjustment->enabled = enable != FALSE;
  if (enable) adjustment->matrix = *colorMatrix;
  return Ok;
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes) {
  if (attributes == nullptr) return InvalidParameter;
  delete attributes;
  return Ok;
}
