#pragma once
// A handle to a decoded image of the image cache: copies share the image, and the image goes when
// its last handle and the cache have let it go. The null pixmap has no image; a pixmap whose image
// could not be decoded is null too. Lives on the user-interface thread.

#include "core/KsByteArray.h"
#include "core/KsString.h"
#include "scene/KsGeometry.h"

class GpImage;
class KsImage;
class KsUrl;

class KsPixmap {
 public:
  KsPixmap() = default;
  // The cache's image of the file path, loaded the first time.
  explicit KsPixmap(const KsString& path);
  // The cache's image of the key, decoded from the bytes the first time.
  KsPixmap(const KsByteArray& bytes, const KsString& key);
  KsPixmap(const KsPixmap& other);
  KsPixmap(KsPixmap&& other) noexcept;
  KsPixmap& operator=(const KsPixmap& other);
  KsPixmap& operator=(KsPixmap&& other) noexcept;
  ~KsPixmap();

  // The image a resource name stands for ("ksgui:close_normal.png"), read through the resource
  // library and cached under the URL's text. A resource with no bytes is the null pixmap, and is
  // not cached. The engine's theme is registered at the first call.
  static KsPixmap fromUrl(const KsUrl& url);

  bool isNull() const;
  // 0 x 0 for the null pixmap.
  KsSize size() const;
  int width() const { return size().width; }
  int height() const { return size().height; }

  int frameCount() const;
  int activeFrame() const;
  // Milliseconds of the active frame; 0 for a still image.
  int frameDelay() const;
  void setActiveFrame(int frame);

  // What the painter draws; null for the null pixmap.
  GpImage* gpImage() const;
  KsImage* image() const { return m_image; }

 private:
  explicit KsPixmap(KsImage* image);

  KsImage* m_image = nullptr;
};
