#pragma once
// The process's decoded images, one per key text (a URL or a file path), kept until the cache is
// cleared: a key whose image could not be decoded keeps its null image, so it is not tried again.
// Made on first use; lives on the user-interface thread.

#include <map>

#include "core/KsByteArray.h"
#include "core/KsSharedHolder.h"
#include "core/KsSingleton.h"
#include "core/KsString.h"

class KsImage;

class KsImageCache {
 public:
  static KsImageCache* instance() { return KsSingleton<KsImageCache>::instance(); }
  static KsImageCache* existing() { return KsSingleton<KsImageCache>::existing(); }

  KsImageCache() = default;
  KsImageCache(const KsImageCache&) = delete;
  KsImageCache& operator=(const KsImageCache&) = delete;
  ~KsImageCache();

  bool contains(const KsString& key) const;
  // The entry of the path, loading the file the first time.
  KsImage* image(const KsString& path);
  // The entry of the key, decoding the bytes the first time.
  KsImage* image(const KsByteArray& bytes, const KsString& key);
  // Releases the cache's reference of every entry; entries that pixmaps hold live on.
  void clear();

 private:
  KsImage* add(KsImage* image);

  KsSharedHolder<std::map<KsString, KsImage*>> m_byKey;
  KsSharedHolder<std::map<int, KsImage*>> m_byId;
};
