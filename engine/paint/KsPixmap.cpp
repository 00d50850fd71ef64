/*
 * Implements the pixmap handle as a manual reference count on a KsImage: each constructor that
 * stores an image refs it, and the destructor and both assignments deref the one they drop. Images
 * come from the image cache, and the path, bytes and URL constructors yield the null pixmap when
 * the cache is gone.
 */
#include "paint/KsPixmap.h"

#include <utility>

#include "gdiplus/GdiPlus.h"
#include "paint/KsImage.h"
#include "paint/KsImageCache.h"
#include "resource/KsResourceLib.h"
#include "resource/KsUrl.h"
#include "resource/ResourceBundle.h"

namespace {

KsImageCache* Cache() { return KsImageCache::instance(); }

}  // namespace

// Each handle holds one ref on its image; a handle without an image holds none.
KsPixmap::KsPixmap(KsImage* image) : m_image(image) {
  if (m_image != nullptr) m_image->ref();
}

KsPixmap::KsPixmap(const KsString& path) : KsPixmap(Cache() != nullptr ? Cache()->image(path) : nullptr) {}

KsPixmap::KsPixmap(const KsByteArray& bytes, const KsString& key)
    : KsPixmap(Cache() != nullptr ? Cache()->image(bytes, key) : nullptr) {}

KsPixmap KsPixmap::fromUrl(const KsUrl& url) {
  registerThemeBundle();
  KsImageCache* cache = Cache();
  if (cache == nullptr) return KsPixmap();
  const KsString key = url.toString();
  // A cached key is fetched with empty bytes, so the resource is not read again.
  if (cache->contains(key)) return KsPixmap(cache->image(KsByteArray(), key));
  const KsResourceLib* resources = KsResourceLib::instance();
  const KsByteArray bytes = resources != nullptr ? resources->load(url) : KsByteArray();
  // Nothing is cached for a missing or empty resource, so a later call tries again.
  if (bytes.isEmpty()) return KsPixmap();
  return KsPixmap(cache->image(bytes, key));
}

KsPixmap::KsPixmap(const KsPixmap& other) : KsPixmap(other.m_image) {}

KsPixmap::KsPixmap(KsPixmap&& other) noexcept : m_image(std::exchange(other.m_image, nullptr)) {}

KsPixmap& KsPixmap::operator=(const KsPixmap& other) {
  // Refs the new image before dropping the old, so assigning a pixmap to itself never drops the
  // last reference.
  if (other.m_image != nullptr) other.m_image->ref();
  if (m_image != nullptr) m_image->deref();
  m_image = other.m_image;
  return *this;
}

KsPixmap& KsPixmap::operator=(KsPixmap&& other) noexcept {
  // A self-move would otherwise deref the image yet keep pointing at it.
  if (this == &other) return *this;
  if (m_image != nullptr) m_image->deref();
  m_image = std::exchange(other.m_image, nullptr);
  return *this;
}

KsPixmap::~KsPixmap() {
  if (m_image != nullptr) m_image->deref();
}

// Also null when the cache holds an entry whose bitmap could not be decoded.
bool KsPixmap::isNull() const { return m_image == nullptr || m_image->bitmap() == nullptr; }

KsSize KsPixmap::size() const { return m_image != nullptr ? m_image->size() : KsSize(0, 0); }

int KsPixmap::frameCount() const { return m_image != nullptr ? m_image->frameCount() : 0; }

int KsPixmap::activeFrame() const { return m_image != nullptr ? m_image->activeFrame() : 0; }

int KsPixmap::frameDelay() const { return m_image != nullptr ? m_image->frameDelay() : 0; }

void KsPixmap::setActiveFrame(int frame) {
  if (m_image != nullptr) m_image->setActiveFrame(frame);
}

GpImage* KsPixmap::gpImage() const { return m_image != nullptr ? m_image->bitmap() : nullptr; }
