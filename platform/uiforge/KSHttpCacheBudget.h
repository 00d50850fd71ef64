#pragma once
// What the HTTP manager's downloads take of the cache folder (KSHttpCache), so that the cache,
// partial files included, stays within its bound. The partial files of this process's downloads
// are counted as their bytes arrive (the other processes' have no name to count); the cache files
// as the last look at the folder found them, plus those kept since. The folder is looked at again
// when a download begins, since other processes keep cache files in it too. One per manager,
// shared with its responses; user-interface thread.

#include <QString>

class KSHttpCacheBudget {
 public:
  // The cache files are counted afresh before the next reservation.
  void recount() { m_cacheFileBytes = -1; }
  // Room for bytes more of a partial file within maxBytes, the oldest cache files going first
  // when need be; false when even without them the bytes would not fit.
  bool reserve(qint64 bytes, qint64 maxBytes);
  // A partial file of bytes is gone.
  void release(qint64 bytes);
  // A partial file of bytes became the cache file named file: it stays, and the oldest others go
  // while the cache is beyond maxBytes.
  void keep(qint64 bytes, const QString& file, qint64 maxBytes);

 private:
  qint64 m_partialBytes { 0 };
  qint64 m_cacheFileBytes { -1 };  // -1: to be counted
};
