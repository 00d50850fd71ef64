#include "paint/KsImageCache.h"

#include "paint/KsImage.h"

namespace {

// Ids go on counting across clears: an id never names two images.
int NextImageId() {
  static int next = 0;
  return ++next;
}

}  // namespace

KsImageCache::~KsImageCache() { clear(); }

bool KsImageCache::contains(const KsString& key) const { return m_byKey->count(key) != 0; }

KsImage* KsImageCache::image(const KsString& path) {
  const auto found = m_byKey->find(path);
  if (found != m_byKey->end()) return found->second;
  KsImage* made = new KsImage(path, NextImageId());
  made->decodeFile(path);
  return add(made);
}

KsImage* KsImageCache::image(const KsByteArray& bytes, const KsString& key) {
  const auto found = m_byKey->find(key);
  if (found != m_byKey->end()) return found->second;
  KsImage* made = new KsImage(key, NextImageId());
  made->decodeBytes(bytes);
  return add(made);
}

KsImage* KsImageCache::add(KsImage* image) {
  image->ref();
  m_byKey.edit()[image->key()] = image;
  m_byId.edit()[image->id()] = image;
  return image;
}

void KsImageCache::clear() {
  // Emptied first: an entry deleted here must not be found through the maps meanwhile.
  const std::map<KsString, KsImage*> entries = m_byKey.get();
  m_byKey.edit().clear();
  m_byId.edit().clear();
  for (const auto& entry : entries) entry.second->deref();
}
