#pragma once
// One decoded image in the image cache, shared by the pixmaps that show it: the GDI+ bitmap (null
// when decoding failed), and for animated images the frames and their delays. Counted: the cache
// holds one reference and every pixmap one more; the last release deletes it. Lives on the memory
// pool and the user-interface thread.

#include <cstddef>

#include "core/KsByteArray.h"
#include "core/KsString.h"
#include "scene/KsGeometry.h"

class GpBitmap;

class KsImage {
 public:
  KsImage(const KsString& key, int id);
  KsImage(const KsImage&) = delete;
  KsImage& operator=(const KsImage&) = delete;
  virtual ~KsImage();

  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;

  void ref() { ++m_refCount; }
  // Deletes the image when the last reference goes.
  void deref();
  int refCount() const { return m_refCount; }

  int id() const { return m_id; }
  const KsString& key() const { return m_key; }
  GpBitmap* bitmap() const { return m_bitmap; }
  // 0 x 0 without a bitmap.
  KsSize size() const;

  // Replace the bitmap by one decoded from the file or the bytes; none when that fails or when the
  // image has no pixels. Frames are set up afresh either way.
  void decodeFile(const KsString& path);
  void decodeBytes(const KsByteArray& bytes);

  int frameCount() const { return m_frameCount; }
  int activeFrame() const { return m_activeFrame; }
  // Milliseconds of the active frame; 0 for a still image.
  int frameDelay() const;
  // Frame n modulo the frame count; nothing for fewer than two frames.
  void setActiveFrame(int n);

 private:
  void disposeBitmap();
  void initFrames();

  int m_refCount = 0;
  int m_id;
  KsString m_key;
  GpBitmap* m_bitmap = nullptr;
  void* m_delayProperty = nullptr;  // GDI+'s property item 0x5100 and its values, on the pool
  unsigned m_delayPropertySize = 0;
  int m_frameCount = 0;
  int m_activeFrame = 0;
};

// The delay of one frame in hundredths of a second from a frame-delay property item of `size`
// bytes; 0 when the frame lies beyond the item's values (or beyond the buffer).
int ksFrameDelayOf(const void* property, unsigned size, int frame);
