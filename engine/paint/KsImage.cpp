/*
 * Decodes an image from a file or from bytes into a GDI+ bitmap. For two or more frames it keeps a
 * copy of the frame-delay property item on the memory pool, which frameDelay reads for the active
 * frame. decodeFile and decodeBytes both drop the old bitmap, decode, and then call initFrames,
 * which resets the frame state and fills it again. The object itself comes from ks_allocate and is
 * deleted by deref when its count reaches zero.
 */
#include "paint/KsImage.h"

#include <cstring>
#include <new>

#include "com/Stream.h"
#include "core/KsDebug.h"
#include "core/MemoryPool.h"
#include "gdiplus/GdiPlus.h"

namespace {

// Stored delays are multiplied by this, so a stored 5 becomes 50 ms in frameDelay.
constexpr int kMillisecondsPerDelayUnit = 10;

}  // namespace

int ksFrameDelayOf(const void* property, unsigned size, int frame) {
  // A null pointer, a negative frame or a buffer too small for the item header gives 0.
  if (property == nullptr || frame < 0 || size < sizeof(Gdiplus::PropertyItem)) return 0;
  const auto* item = static_cast<const Gdiplus::PropertyItem*>(property);
  const auto* begin = static_cast<const unsigned char*>(property);
  const auto* values = static_cast<const unsigned char*>(item->value);
  // The values must lie inside the buffer, and the frame inside the values.
  if (values < begin + sizeof(Gdiplus::PropertyItem) || values > begin + size) return 0;
  // Only bytes that lie both inside the buffer and within the item's length are read. For example,
  // length 40 with 32 bytes after values leaves 32 available.
  const std::size_t available = std::min<std::size_t>(item->length, static_cast<std::size_t>(begin + size - values));
  const std::size_t offset = static_cast<std::size_t>(frame) * sizeof(LONG);
  // LONG is 4 bytes on Windows, so frame 3 needs bytes 12 to 15. It is read when 16 bytes are
  // available and gives 0 when only 12 are.
  if (offset + sizeof(LONG) > available) return 0;
  LONG delay = 0;
  // memcpy reads the LONG without assuming that values is aligned.
  std::memcpy(&delay, values + offset, sizeof delay);
  return delay;
}

KsImage::KsImage(const KsString& key, int id) : m_id(id), m_key(key) {}

KsImage::~KsImage() {
  disposeBitmap();
  // The delay item came from mp_alloc, so it goes back to the pool.
  mp_free(m_delayProperty);
}

void* KsImage::operator new(std::size_t size) {
  void* memory = ks_allocate(size);
  // Turns a null from ks_allocate into the std::bad_alloc that operator new must throw.
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void KsImage::operator delete(void* p) noexcept { ks_deallocate(p); }

void KsImage::deref() {
  if (--m_refCount == 0) delete this;
}

KsSize KsImage::size() const {
  if (m_bitmap == nullptr) return KsSize(0, 0);
  UINT width = 0;
  UINT height = 0;
  GdipGetImageWidth(m_bitmap, &width);
  GdipGetImageHeight(m_bitmap, &height);
  return KsSize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
}

void KsImage::disposeBitmap() {
  if (m_bitmap != nullptr) GdipDisposeImage(m_bitmap);
  m_bitmap = nullptr;
}

void KsImage::decodeFile(const KsString& path) {
  // The old bitmap goes first, so an empty path or a failed decode leaves none.
  disposeBitmap();
  if (!path.isEmpty()) {
    GdipCreateBitmapFromFile(path.data(), &m_bitmap);
    // An image without pixels is no image.
    const KsSize decoded = size();
    // A bitmap with zero width or height is disposed, leaving m_bitmap null, as after a failed
    // decode.
    if (decoded.width == 0 || decoded.height == 0) disposeBitmap();
  }
  initFrames();
}

void KsImage::decodeBytes(const KsByteArray& bytes) {
  disposeBitmap();
  if (!bytes.isEmpty()) {
    const auto length = static_cast<SIZE_T>(bytes.length());
    // GdipCreateBitmapFromStream takes an IStream, so the bytes are copied into a fixed global
    // block for CreateStreamOnHGlobal to wrap.
    const HGLOBAL block = GlobalAlloc(GMEM_FIXED, length);
    if (block != nullptr) {
      std::memcpy(block, bytes.data(), length);
      IStream* stream = nullptr;
      // Once the stream exists it owns the block and frees it when released.
      if (CreateStreamOnHGlobal(block, TRUE, &stream) == S_OK) {
        // A failed decode ends with no bitmap.
        if (GdipCreateBitmapFromStream(stream, &m_bitmap) != Gdiplus::Ok) disposeBitmap();
        stream->Release();
      } else {
        // Without a stream, the block is still owned here.
        GlobalFree(block);
      }
    }
  }
  initFrames();
}

void KsImage::initFrames() {
  // The frame state is reset first, so every early return below leaves a still image with no
  // delays.
  mp_free(m_delayProperty);
  m_delayProperty = nullptr;
  m_delayPropertySize = 0;
  m_frameCount = 0;
  m_activeFrame = 0;
  if (m_bitmap == nullptr) return;
  UINT dimensions = 0;
  GdipImageGetFrameDimensionsCount(m_bitmap, &dimensions);
  if (dimensions == 0) return;
  // One GUID per frame dimension, taken from the memory pool. Only the first dimension's frame
  // count is used.
  GUID* ids = static_cast<GUID*>(mp_alloc(static_cast<unsigned>(sizeof(GUID) * dimensions)));
  if (ids == nullptr) return;
  const GpStatus listed = GdipImageGetFrameDimensionsList(m_bitmap, ids, dimensions);
  if (listed != Gdiplus::Ok) KsDebug(0) << "KsImage::initFrames " << static_cast<int>(listed);
  UINT frames = 0;
  if (listed == Gdiplus::Ok) GdipImageGetFrameCount(m_bitmap, &ids[0], &frames);
  mp_free(ids);
  m_frameCount = static_cast<int>(frames);
  // A still image, with 0 or 1 frames, keeps no delay property.
  if (m_frameCount < 2) return;
  UINT size = 0;
  // A missing or empty delay property leaves frameDelay at 0 for every frame.
  if (GdipGetPropertyItemSize(m_bitmap, Gdiplus::PropertyTagFrameDelay, &size) != Gdiplus::Ok || size == 0) return;
  m_delayProperty = mp_alloc(size);
  if (m_delayProperty == nullptr) return;
  if (GdipGetPropertyItem(m_bitmap, Gdiplus::PropertyTagFrameDelay, size,
                          static_cast<Gdiplus::PropertyItem*>(m_delayProperty)) != Gdiplus::Ok) {
    // A failed read frees the buffer, so frameDelay sees no property.
    mp_free(m_delayProperty);
    m_delayProperty = nullptr;
    return;
  }
  // The size is set only after a successful read, and ksFrameDelayOf bounds its reads by it.
  m_delayPropertySize = size;
}

int KsImage::frameDelay() const {
  if (m_frameCount <= 1 || m_delayProperty == nullptr) return 0;
  return ksFrameDelayOf(m_delayProperty, m_delayPropertySize, m_activeFrame) * kMillisecondsPerDelayUnit;
}

void KsImage::setActiveFrame(int n) {
  if (m_frameCount < 2) return;
  // Negative values wrap too. With 4 frames, n = -1 gives ((-1 % 4) + 4) % 4 = 3, and n = 9 gives
  // 1.
  m_activeFrame = ((n % m_frameCount) + m_frameCount) % m_frameCount;
  // The selection uses FrameDimensionTime. A failure is only logged, and m_activeFrame keeps the
  // new value.
  const GpStatus selected = GdipImageSelectActiveFrame(m_bitmap, &FrameDimensionTime, static_cast<UINT>(m_activeFrame));
  if (selected != Gdiplus::Ok) KsDebug(0) << "KsImage::setActiveFrame " << static_cast<int>(selected);
}
