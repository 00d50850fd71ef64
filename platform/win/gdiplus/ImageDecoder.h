#pragma once
// Image bytes into premultiplied frames, within the layer's limits. Internal to the GDI+ layer.

#include <memory>

#include <QByteArray>

#include "gdiplus/GdiplusObjects.h"

namespace winport::gdiplus {

constexpr int kLargestSide = 16384;
constexpr qint64 kLargestPixelBytes = qint64 {256} << 20;

struct Decoded {
  GpStatus status = Gdiplus::InvalidParameter;
  std::shared_ptr<Frames> frames;  // set when status is Ok
};

// PNG, GIF (every frame, composed as shown, with the stored delays), JPEG and BMP. Sides above
// kLargestSide are InvalidParameter, more than kLargestPixelBytes of frames (each counted with 1 KiB
// besides its pixels) OutOfMemory, anything that cannot be read InvalidParameter.
Decoded DecodeImage(const QByteArray& bytes);

}  // namespace winport::gdiplus
