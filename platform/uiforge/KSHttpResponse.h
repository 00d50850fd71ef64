#pragma once
// One web download of the HTTP manager: readyToRead() after each piece, finished(bool) once. The
// bytes go to a file as they come (never whole in memory): a partial file of the cache folder,
// which a cached response turns into its cache file once it is whole. A download fails beyond its
// bound of bytes, when its bytes would take the cache beyond the cache's bound, and after a time
// without a byte. Lives on the user-interface thread; deleting it abandons the download and its
// partial file. An uncached response keeps its file, which counts in the cache's bound, until it
// is deleted.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class KSHttpCacheBudget;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class KSHttpResponse : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    qint64 maxBytes;       // the most bytes one download may take
    int noDataMs;          // a download that gets no byte for this long fails
    qint64 maxCacheBytes;  // what the cache, partial files included, may take
  };

  ~KSHttpResponse() override;

  // All bytes once finished(true), read from the response's file; empty otherwise.
  QByteArray data() const;
  // The bytes received so far.
  qint64 size() const { return m_received; }
  // The file that holds the bytes of a cached response; empty otherwise.
  QString cacheFileName() const { return m_cacheFile; }
  bool isFinished() const { return m_finished; }

 signals:
  void readyToRead();
  void finished(bool ok);

 private:
  friend class KSHttpManager;
  // cacheFile empty: no cache. useCache: answer from the cache file when it exists.
  KSHttpResponse(const QString& url, const QString& cacheFile, bool useCache, const Limits& limits,
                 std::shared_ptr<KSHttpCacheBudget> budget, QObject* parent);
  void start(QNetworkAccessManager* network);
  bool answerFromCache();
  bool openPartialFile();
  void onMetaData();
  void onReadyRead();
  void onReplyFinished();
  bool keepAsCacheFile();
  void fail(const QString& why);
  void finishLater(bool ok);
  void finish(bool ok);
  void abandonReply();
  void dropBody();

  QString m_url;
  QString m_cacheFile;
  bool m_useCache;
  Limits m_limits;
  // Shared: a response may outlive the manager (it belongs to its receiver).
  std::shared_ptr<KSHttpCacheBudget> m_budget;
  std::unique_ptr<QFile> m_body;  // the bytes: a partial file, then the cache file (still open)
  qint64 m_reserved { 0 };        // what the partial file holds of the cache's bound
  qint64 m_received { 0 };
  QPointer<QNetworkReply> m_reply;
  QTimer* m_silence { nullptr };  // a child: fails a download that receives nothing for a while
  bool m_finished { false };
};
