#pragma once
// One web download of the HTTP manager: readyToRead() after each piece, finished(bool) once. The
// bytes go to a file as they come (never whole in memory): a partial file of the cache folder,
// which a cached response turns into its cache file once it is whole. A download fails beyond its
// bound of bytes, when its bytes would take the cache beyond the cache's bound, and after a time
// without a byte. Redirects are followed as Qt's no-less-safe policy would, each hop a request
// of the response's own. Lives on the user-interface thread; deleting it abandons the download and
// its partial file. An uncached response keeps its file, which counts in the cache's bound, until
// it is deleted.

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
class QUrl;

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

  // Whether a download of `from` follows a redirect to `to`: http to http or https, https to https.
  static bool mayFollowRedirect(const QUrl& from, const QUrl& to);

 signals:
  void readyToRead();
  void finished(bool ok);

 private:
  friend class KSHttpManager;
  // cacheFile empty: no cache. useCache: answer from the cache file when it exists.
  KSHttpResponse(const QString& url, const QString& cacheFile, bool useCache, const Limits& limits,
                 std::shared_ptr<KSHttpCacheBudget> budget, QObject* parent);
  // Downloads through `network`, which is the response's alone and goes when the download ends.
  void start(QNetworkAccessManager* network);
  void request(const QUrl& url);
  bool answerFromCache();
  bool openPartialFile();
  void onMetaData();
  void followRedirect(const QUrl& target);
  void onReadyRead();
  void onReplyFinished();
  // A reply dropped after a redirect or a failure may still signal until it is deleted.
  bool isCurrentReply(const QObject* sender) const;
  bool keepAsCacheFile();
  void fail(const QString& why);
  void finishLater(bool ok);
  void finish(bool ok);
  void dropReply();
  void endTransfer();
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
  int m_redirects { 0 };
  QPointer<QNetworkAccessManager> m_network;  // owned by the HTTP manager, which may go first
  QPointer<QNetworkReply> m_reply;
  QTimer* m_silence { nullptr };  // a child: fails a download that receives nothing for a while
  bool m_finished { false };
};
