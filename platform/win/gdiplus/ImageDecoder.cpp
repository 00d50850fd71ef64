#include "gdiplus/ImageDecoder.h"

#include <cstring>
#include <new>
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

// The frames of an animated image share one block of pixels: one allocation per image, where one per
// frame had the heap hand the pages back when an image went and fault them in again for the next
// one, which cost more than the decoding on a busy machine. Each frame keeps the block alive.
using PixelBlock = std::shared_ptr<uchar[]>;

void ReleaseBlockShare(void* share) { delete static_cast<PixelBlock*>(share); }

QImage FrameInBlock(const PixelBlock& block, qint64 index, int width, int height) {
  const qint64 frameBytes = qint64 {width} * height * kBytesPerPixel;
  return QImage(block.get() + index * frameBytes, width, height, width * kBytesPerPixel,
                QImage::Format_ARGB32_Premultiplied, &ReleaseBlockShare, new PixelBlock(block));
}

// Writes a decoded frame premultiplied into `target`, of the same size; false when out of memory.
bool CopyPremultiplied(const QImage& frame, QImage* target) {
  const bool opaque = frame.format() == QImage::Format_RGB32;  // 0xffRRGGBB: premultiplied as it is
  const QImage source = opaque || frame.format() == QImage::Format_ARGB32_Premultiplied
                            ? frame
                            : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (source.isNull()) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(source.width()) * kBytesPerPixel;
  for (int y = 0; y < source.height(); ++y) std::memcpy(target->scanLine(y), source.constScanLine(y), rowBytes);
  return true;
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
  PixelBlock block;
  if (frameCount > 1) {
    const auto blockBytes = static_cast<std::size_t>(width * height * kBytesPerPixel * frameCount);
    block = PixelBlock(new (std::nothrow) uchar[blockBytes]);
    if (block == nullptr) return Failed(Gdiplus::OutOfMemory);
  }
  qint64 pixelBytes = 0;
  for (qint64 index = 0; index < frameCount; ++index) {
    // Let go before the next read, so that the decoder draws that frame over its own canvas in place.
    QImage frame;
    if (!reader.read(&frame)) break;
    // The decoder may make its images larger than their header said.
    pixelBytes += qint64 {frame.width()} * frame.height() * kBytesPerPixel + kFrameOverheadBytes;
    const GpStatus checked = CheckSize(frame.width(), frame.height(), 1);
    if (checked != Gdiplus::Ok) return Failed(checked);
    if (pixelBytes > kLargestPixelBytes) return Failed(Gdiplus::OutOfMemory);
    if (block != nullptr && frame.width() == width && frame.height() == height) {
      QImage kept = FrameInBlock(block, index, frame.width(), frame.height());
      if (!CopyPremultiplied(frame, &kept)) return Failed(Gdiplus::OutOfMemory);
      frames->images.push_back(std::move(kept));
      continue;
    }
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
