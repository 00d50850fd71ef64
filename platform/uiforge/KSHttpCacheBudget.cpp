#include "uiforge/KSHttpCacheBudget.h"

#include "uiforge/KSHttpCache.h"

bool KSHttpCacheBudget::reserve(qint64 bytes, qint64 maxBytes) {
  // The partial files are in use: only cache files can make room.
  if (bytes > maxBytes - m_partialBytes) return false;
  const qint64 roomForCacheFiles = maxBytes - m_partialBytes - bytes;
  // Between counts the folder is looked at only when the bytes do not fit, to make room.
  if (m_cacheFileBytes < 0 || m_cacheFileBytes > roomForCacheFiles) {
    m_cacheFileBytes = KSHttpCache::trim(roomForCacheFiles);
  }
  if (m_cacheFileBytes > roomForCacheFiles) return false;
  m_partialBytes += bytes;
  return true;
}

void KSHttpCacheBudget::release(qint64 bytes) { m_partialBytes -= bytes; }

void KSHttpCacheBudget::keep(qint64 bytes, const QString& file, qint64 maxBytes) {
  m_partialBytes -= bytes;
  m_cacheFileBytes = KSHttpCache::trim(maxBytes - m_partialBytes, file);
}
