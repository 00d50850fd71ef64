#pragma once
// One web download of the HTTP manager: readyToRead() after each piece, finished(bool) once. The
// bytes go to a file as they come (never whole in memory): a partial file of the cache folder,
// which a cached response turns into its cache file once it is whole. A download fails beyond its
// bound of bytes, and after a time without a byte. Lives on the user-interface thread; deleting it
// abandons the download and its partial file.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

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
    qint64 maxCacheBytes;  // what the cache files may take together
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
  KSHttpResponse(const QString& url, const QString& cacheFile, bool useCache, const Limits& limits, QObject* parent);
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

  QString m_url;
  QString m_cacheFile;
  bool m_useCache;
  Limits m_limits;
  std::unique_ptr<QFile> m_body;  // the bytes: a partial file, then the cache file (still open)
  qint64 m_received { 0 };
  QPointer<QNetworkReply> m_reply;
  QTimer* m_silence { nullptr };  // a child: fails a download that receives nothing for a while
  bool m_finished { false };
};
