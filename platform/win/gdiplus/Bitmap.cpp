// Bitmaps: made from files, streams or memory; their size, frames and frame delays.

#include <cstring>

#include <QFile>

#include "gdiplus/GdiplusObjects.h"
#include "gdiplus/ImageDecoder.h"

using namespace Gdiplus;
using winport::gdiplus::AsBitmap;
using winport::gdiplus::Frames;
using winport::gdiplus::IsStarted;

const GUID FrameDimensionTime {0x6AEDBD6D, 0x3FB5, 0x418A, {0x83, 0xA6, 0x7F, 0x45, 0x22, 0x9D, 0xC8, 0x72}};
const GUID FrameDimensionPage {0x7462DC86, 0x6180, 0x4C7E, {0x8E, 0xE3, 0xEE, 0x73, 0x33, 0xA7, 0xA4, 0x83}};

namespace {

// Animated frames are measured in time and all others in pages. Every frame call compares the
// caller's GUID against this one dimension only.
const GUID& DimensionOf(const Frames& frames) { return frames.animated ? FrameDimensionTime : FrameDimensionPage; }

// On a failed decode the decoder's status is passed through and *bitmap keeps the null the caller
// set. On success the bitmap shares the decoded frames.
GpStatus Made(const winport::gdiplus::Decoded& decoded, GpBitmap** bitmap) {
  if (decoded.status != Ok) return decoded.status;
  *bitmap = new winport::gdiplus::Bitmap(decoded.frames);
  return Ok;
}

// The item header is followed by one LONG per frame: for 3 frames that is sizeof(PropertyItem) +
// 12.
UINT DelayItemSize(const Frames& frames) {
  return static_cast<UINT>(sizeof(PropertyItem) + frames.delays.size() * sizeof(LONG));
}

}  // namespace

GpStatus GdipCreateBitmapFromFile(const WCHAR* path, GpBitmap** bitmap) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (path == nullptr || bitmap == nullptr) return InvalidParameter;
  *bitmap = nullptr;
  QFile file(QString::fromUtf16(path));
  // A file that cannot be opened counts as bad data here, not as FileNotFound. The size is checked
  // before readAll so that an oversized file is never loaded into memory.
  if (!file.open(QIODevice::ReadOnly)) return InvalidParameter;
  // No image the layer keeps can come from a file larger than its pixels may be.
  if (file.size() > winport::gdiplus::kLargestPixelBytes) return OutOfMemory;
  return Made(winport::gdiplus::DecodeImage(file.readAll()), bitmap);
}

GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (stream == nullptr || bitmap == nullptr) return InvalidParameter;
  *bitmap = nullptr;
  ULARGE_INTEGER start {};
  ULARGE_INTEGER end {};
  // Records the current position, seeks to the end to learn the size, then seeks back so that Read
  // starts where the caller left the stream. If any of these seeks fails, the result is
  // InvalidParameter.
  if (FAILED(stream->Seek(LARGE_INTEGER {0}, STREAM_SEEK_CUR, &start)) ||
      FAILED(stream->Seek(LARGE_INTEGER {0}, STREAM_SEEK_END, &end)) ||
      FAILED(stream->Seek(LARGE_INTEGER {static_cast<LONGLONG>(start.QuadPart)}, STREAM_SEEK_SET, nullptr))) {
    return InvalidParameter;
  }
  // A stream with nothing left after the current position is refused.
  if (end.QuadPart <= start.QuadPart) return InvalidParameter;
  const ULONGLONG size = end.QuadPart - start.QuadPart;
  if (size > static_cast<ULONGLONG>(winport::gdiplus::kLargestPixelBytes)) return OutOfMemory;
  QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
  ULONG read = 0;
  if (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(size), &read))) return InvalidParameter;
  // A short read decodes only the bytes that actually arrived.
  bytes.truncate(static_cast<int>(read));
  return Made(winport::gdiplus::DecodeImage(bytes), bitmap);
}

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (bitmap == nullptr) return InvalidParameter;
  *bitmap = nullptr;
  if (format != PixelFormat32bppARGB && format != PixelFormat32bppPARGB) return InvalidParameter;
  if (width <= 0 || height <= 0 || width > winport::gdiplus::kLargestSide || height > winport::gdiplus::kLargestSide) {
    return InvalidParameter;
  }
  // The product is taken in 64 bits. For example, 10000 x 10000 x 4 = 400,000,000 bytes, which
  // exceeds the limit and gives OutOfMemory.
  if (qint64 {width} * height * 4 > winport::gdiplus::kLargestPixelBytes) return OutOfMemory;
  QImage image;
  // With no caller memory, the image owns its pixels. Filling with transparent makes them all
  // zero, so straight and premultiplied colours agree and both formats are accepted.
  if (scan0 == nullptr) {
    image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return OutOfMemory;
    image.fill(Qt::transparent);
  } else {
    // Straight colours in the caller's memory would need converting on every draw.
    if (format != PixelFormat32bppPARGB) return NotImplemented;
    // The stride must cover a whole row and hold whole pixels: width 10 needs a stride of at least
    // 40 that divides by 4. Negative strides are refused.
    if (stride < width * 4 || stride % 4 != 0) return InvalidParameter;
    // QImage draws directly on scan0 without copying it, which is why the caller's buffer must
    // outlive the bitmap.
    image = QImage(scan0, width, height, stride, QImage::Format_ARGB32_Premultiplied);
  }
  auto frames = std::make_shared<Frames>();
  frames->images.push_back(image);
  *bitmap = new winport::gdiplus::Bitmap(frames);
  return Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (image == nullptr || width == nullptr) return InvalidParameter;
  *width = static_cast<UINT>(AsBitmap(image)->image().width());
  return Ok;
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (image == nullptr || height == nullptr) return InvalidParameter;
  *height = static_cast<UINT>(AsBitmap(image)->image().height());
  return Ok;
}

GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, UINT* count) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (image == nullptr || count == nullptr) return InvalidParameter;
  *count = 1;
  return Ok;
}

GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensions, UINT count) {
  if (!IsStarted()) return GdiplusNotInitialized;
  // The caller's array must have room for exactly that one dimension.
  if (image == nullptr || dimensions == nullptr || count != 1) return InvalidParameter;
  dimensions[0] = DimensionOf(*AsBitmap(image)->frames);
  return Ok;
}

GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimension, UINT* count) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (image == nullptr || dimension == nullptr || count == nullptr) return InvalidParameter;
  const Frames& frames = *AsBitmap(image)->frames;
  if (!IsEqualGUID(*dimension, DimensionOf(frames))) return InvalidParameter;
  *count = static_cast<UINT>(frames.images.size());
  return Ok;
}

GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimension, UINT frame) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (image == nullptr || dimension == nullptr) return InvalidParameter;
  Frames& frames = *AsBitmap(image)->frames;
  // The chosen frame becomes the one that width, height and an image Graphics use.
  if (!IsEqualGUID(*dimension, DimensionOf(frames)) || frame >= frames.images.size()) return InvalidParameter;
  frames.active = static_cast<int>(frame);
  return Ok;
}

GpStatus GdipGetPropertyItemSize(GpImage* image, PROPID id, UINT* size) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (image == nullptr || size == nullptr) return InvalidParameter;
  const Frames& frames = *AsBitmap(image)->frames;
  // Only animated images carry the delay tag; every other tag or image answers PropertyNotFound.
  if (id != PropertyTagFrameDelay || !frames.animated) return PropertyNotFound;
  *size = DelayItemSize(frames);
  return Ok;
}

GpStatus GdipGetPropertyItem(GpImage* image, PROPID id, UINT size, PropertyItem* buffer) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (image == nullptr || buffer == nullptr) return InvalidParameter;
  const Frames& frames = *AsBitmap(image)->frames;
  if (id != PropertyTagFrameDelay || !frames.animated) return PropertyNotFound;
  // The buffer must be exactly the size GdipGetPropertyItemSize reported, no larger and no
  // smaller.
  if (size != DelayItemSize(frames)) return InvalidParameter;
  // The values follow the item in the caller's buffer.
  auto* values = reinterpret_cast<unsigned char*>(buffer) + sizeof(PropertyItem);
  buffer->id = id;
  buffer->length = static_cast<ULONG>(frames.delays.size() * sizeof(LONG));
  buffer->type = PropertyTagTypeLong;
  buffer->value = values;
  // The copy is skipped when there are no delays, because data() may then be null.
  if (!frames.delays.empty()) std::memcpy(values, frames.delays.data(), buffer->length);
  return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
  if (image == nullptr) return InvalidParameter;
  // Deleting through GpImage's virtual destructor frees the concrete bitmap type.
  delete image;
  return Ok;
}
