#pragma once
// The folder of the HTTP manager's downloads: $XDG_CACHE_HOME/kestrin/veyo/http/. A cached
// response lives in <category>/<SHA-1 of the URL>; a download in progress writes into
// .partial/ and becomes a cache file only once it is whole. The cache files together stay under a
// bound: the oldest go first. Any thread; the folders are shared with other processes.

#include <QString>

class KSHttpCache {
 public:
  static QString root();  // ends with '/'
  static QString fileOf(const QString& url, const QString& category);
  static QString partialFolder();  // ends with '/'

  // Removes the oldest cache files (by last modification) until the cache files together take at
  // most maxBytes; keep (when given) is never removed. Named partial files (on file systems
  // without unnamed ones) that no download has touched for a long time were left by a process
  // that ended mid-download, and go too. Returns what the cache files take afterwards.
  static qint64 trim(qint64 maxBytes, const QString& keep = QString());
};
