/*
 * Keeps a 32-bit ARGB GDI+ bitmap as a layer. The constructor makes the bitmap, begins drawing and
 * clears it to transparent. end drops the Graphics but keeps the pixels, and drawLayer then
 * composites the bitmap into a painter's Graphics through a colour matrix. The layer's resize and
 * begin replace the base's, so drawing goes into this GDI+ bitmap rather than into the base's DIB
 * section.
 */
#include "paint/KsLayerPaintDevice.h"

#include "paint/KsPaintSettings.h"
#include "paint/KsPainter.h"

KsLayerPaintDevice::KsLayerPaintDevice(const KsSize& size) {
  resize(size);
  begin();
  // The layer is cleared to ARGB 0, fully transparent, so unpainted pixels add nothing when
  // composited.
  if (m_graphics != nullptr) GdipGraphicsClear(m_graphics, 0);
}

KsLayerPaintDevice::~KsLayerPaintDevice() {
  deleteGraphics();
  if (m_bitmap != nullptr) GdipDisposeImage(m_bitmap);
}

void KsLayerPaintDevice::resize(const KsSize& size) {
  // The same size keeps the pixels, but a missing bitmap is tried again even at the same size.
  if (size == m_size && m_bitmap != nullptr) return;
  deleteGraphics();
  if (m_bitmap != nullptr) GdipDisposeImage(m_bitmap);
  m_bitmap = nullptr;
  // Stride 0 and no scan0 let GDI+ allocate the pixels. On failure m_bitmap stays null.
  GdipCreateBitmapFromScan0(size.width, size.height, 0, Gdiplus::PixelFormat32bppARGB, nullptr, &m_bitmap);
  m_size = size;
}

void KsLayerPaintDevice::begin() {
  // Saved states from an earlier pass are dropped on every begin, even when the Graphics already
  // exists.
  m_savedStates.clear();
  if (m_graphics != nullptr || m_bitmap == nullptr) return;
  if (GdipGetImageGraphicsContext(m_bitmap, &m_graphics) != Gdiplus::Ok) return;
  // The engine's paint settings are applied once to each new Graphics.
  KsPaintSettings::applyTo(m_graphics);
}

void KsLayerPaintDevice::end() { deleteGraphics(); }

void drawLayer(KsPainter& painter, const KsLayerPaintDevice& layer) {
  // Nothing is drawn without a target Graphics or a layer bitmap.
  GpGraphics* graphics = painter.device() != nullptr ? painter.device()->graphics() : nullptr;
  if (graphics == nullptr || layer.bitmap() == nullptr) return;
  const auto opacity = static_cast<Gdiplus::REAL>(layer.opacity());
  Gdiplus::ColorMatrix matrix {};
  if (layer.isColoured()) {
    // The identity in red, green and blue keeps the colours.
    matrix.m[0][0] = matrix.m[1][1] = matrix.m[2][2] = 1;
  } else {
    // Each output channel (column) takes 0.3 R + 0.59 G + 0.11 B, so pure red 255 gives about 77
    // in all three.
    for (int column = 0; column < 3; ++column) {
      matrix.m[0][column] = 0.3f;
      matrix.m[1][column] = 0.59f;
      matrix.m[2][column] = 0.11f;
    }
  }
  // Alpha is scaled by the opacity, so 0.5 halves every pixel's alpha. m[4][4] keeps the matrix's
  // translation row neutral.
  matrix.m[3][3] = opacity;
  matrix.m[4][4] = 1;
  GpImageAttributes* attributes = nullptr;
  GdipCreateImageAttributes(&attributes);
  GdipSetImageAttributesColorMatrix(attributes, Gdiplus::ColorAdjustTypeBitmap, TRUE, &matrix, nullptr,
                                    Gdiplus::ColorMatrixFlagsDefault);
  const auto width = static_cast<Gdiplus::REAL>(layer.size().width);
  const auto height = static_cast<Gdiplus::REAL>(layer.size().height);
  // The source and destination rectangles are equal, so there is no scaling.
  GdipDrawImageRectRect(graphics, layer.bitmap(), 0, 0, width, height, 0, 0, width, height, Gdiplus::UnitPixel,
                        attributes, nullptr, nullptr);
  GdipDisposeImageAttributes(attributes);
}
