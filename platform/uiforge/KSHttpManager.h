#pragma once
// The widget library's web downloads (Qt Network), http and https only. Every download goes to a
// file of the cache folder (KSHttpCache) as it comes, at most kMaxResponseBytes, and fails after
// kNoDataTimeoutMs without a byte; a cached response keeps its file under
// $XDG_CACHE_HOME/kestrin/veyo/http/<category>/. The cache, partial files included, and the
// downloads that others count in it (reserveDownload) stay within kMaxCacheBytes: the oldest cache
// files go first to make room, and a download whose bytes would cross it even so fails. Each
// download has a QNetworkAccessManager of its own (see makeResponse). User-interface thread; one
// manager per process, gone with the application object.

#include <QObject>
#include <QString>

#include <memory>

class KSHttpCacheBudget;
class KSHttpResponse;

class KSHttpManager : public QObject {
  Q_OBJECT

 public:
  enum CachePolicy {
    ApplicationCache = 1,  // answered from the cache file when there is one, else downloaded into it
    RefreshCache = 2,      // always downloaded, then kept in the cache file
  };

  static constexpr qint64 kMaxResponseBytes = 256LL * 1024 * 1024;
  static constexpr int kNoDataTimeoutMs = 30 * 1000;
  static constexpr qint64 kMaxCacheBytes = 512LL * 1024 * 1024;

  static KSHttpManager* instance();

  // A response that belongs to receiver (to the manager when null); its finished(bool) goes to
  // the receiver's slot (a SLOT() text; none when null). Refused URLs finish false.
  KSHttpResponse* getCachedResponse(const QString& url, const QString& category, int cachePolicy, QObject* receiver,
                                    const char* finishedSlot);
  KSHttpResponse* getResponse(const QString& url, const QString& category, QObject* receiver, const char* finishedSlot);

  // The cache file of a url in a category.
  static QString cacheFileOf(const QString& url, const QString& category);

  // Room for bytes more of a download that goes to disk elsewhere (an add-on's updater), within
  // the same bound as the cache and its partial files, the oldest cache files going first; false
  // when they do not fit. What one download took is released when it ends.
  bool reserveDownload(qint64 bytes);
  void releaseDownload(qint64 bytes);

 private:
  KSHttpManager();
  ~KSHttpManager() override;
  static void destroy();
  KSHttpResponse* makeResponse(const QString& url, const QString& cacheFile, bool useCache, QObject* receiver,
                               const char* finishedSlot);

  std::shared_ptr<KSHttpCacheBudget> m_cacheBudget;
};
