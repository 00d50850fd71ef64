#include "gdiplus/ImageDecoder.h"

#include <utility>

#include <QBuffer>
#include <QImageReader>

#include "gdiplus/GifLayout.h"

namespace winport::gdiplus {

namespace {

constexpr qint64 kBytesPerPixel = 4;
// What a frame costs besides its pixels, so that a GIF of countless tiny frames is bounded too.
constexpr qint64 kFrameOverheadBytes = 1024;

bool IsKnownFormat(const QByteArray& format) {
  return format == "png" || format == "gif" || format == "jpeg" || format == "bmp";
}

Decoded Failed(GpStatus status) { return Decoded {status, nullptr}; }

// Checks a size before anything of that size is allocated.
GpStatus CheckSize(qint64 width, qint64 height, qint64 frames) {
  if (width <= 0 || height <= 0) return Gdiplus::InvalidParameter;
  if (width > kLargestSide || height > kLargestSide) return Gdiplus::InvalidParameter;
  if ((width * height * kBytesPerPixel + kFrameOverheadBytes) * std::max<qint64>(frames, 1) > kLargestPixelBytes) {
    return Gdiplus::OutOfMemory;
  }
  return Gdiplus::Ok;
}

}  // namespace

Decoded DecodeImage(const QByteArray& bytes) {
  if (bytes.isEmpty()) return Failed(Gdiplus::InvalidParameter);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (!IsKnownFormat(reader.format())) return Failed(Gdiplus::InvalidParameter);

  const GifLayout gif = ReadGifLayout(bytes);
  const bool animated = reader.format() == "gif";
  if (animated && (!gif.isGif || gif.delays.empty())) return Failed(Gdiplus::InvalidParameter);
  const QSize stated = reader.size();
  const qint64 width = animated ? std::max(gif.canvasWidth, stated.width()) : stated.width();
  const qint64 height = animated ? std::max(gif.canvasHeight, stated.height()) : stated.height();
  const qint64 frameCount = animated ? static_cast<qint64>(gif.delays.size()) : 1;
  const GpStatus sized = CheckSize(width, height, frameCount);
  if (sized != Gdiplus::Ok) return Failed(sized);

  auto frames = std::make_shared<Frames>();
  frames->animated = animated;
  qint64 pixelBytes = 0;
  for (qint64 index = 0; index < frameCount; ++index) {
    QImage frame;
    if (!reader.read(&frame)) break;
    // The decoder may make its images larger than their header said.
    pixelBytes += qint64 {frame.width()} * frame.height() * kBytesPerPixel + kFrameOverheadBytes;
    const GpStatus checked = CheckSize(frame.width(), frame.height(), 1);
    if (checked != Gdiplus::Ok) return Failed(checked);
    if (pixelBytes > kLargestPixelBytes) return Failed(Gdiplus::OutOfMemory);
    // In place where the decoder's format allows: no second copy of a large image.
    frame.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (frame.isNull()) return Failed(Gdiplus::OutOfMemory);
    frames->images.push_back(std::move(frame));
  }
  if (frames->images.empty()) return Failed(Gdiplus::InvalidParameter);
  // Frames that could not be read (a file cut short) are left out, delays and all.
  if (animated) frames->delays.assign(gif.delays.begin(), gif.delays.begin() + frames->images.size());
  return Decoded {Gdiplus::Ok, frames};
}

}  // namespace winport::gdiplus
