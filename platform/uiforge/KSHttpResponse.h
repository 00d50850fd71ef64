#pragma once
// One web download of the HTTP manager: its bytes as they come, readyToRead() after each piece,
// finished(bool) once. A cached response also leaves its bytes in a cache file. Lives on the
// user-interface thread; deleting it abandons the download.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

class KSHttpResponse : public QObject {
  Q_OBJECT

 public:
  ~KSHttpResponse() override;

  // The bytes received so far; all of them once finished(true).
  QByteArray data() const { return m_data; }
  qint64 size() const { return m_data.size(); }
  // The file that holds the bytes of a cached response; empty otherwise.
  QString cacheFileName() const { return m_cacheFile; }
  bool isFinished() const { return m_finished; }

 signals:
  void readyToRead();
  void finished(bool ok);

 private:
  friend class KSHttpManager;
  // cacheFile empty: no cache. useCache: answer from the cache file when it exists.
  KSHttpResponse(const QString& url, const QString& cacheFile, bool useCache, qint64 maxBytes, QObject* parent);
  void start(QNetworkAccessManager* network);
  bool answerFromCache();
  void onReadyRead();
  void onReplyFinished();
  void finishLater(bool ok);
  void finish(bool ok);
  void abandonReply();

  QString m_url;
  QString m_cacheFile;
  bool m_useCache;
  qint64 m_maxBytes;
  QByteArray m_data;
  QPointer<QNetworkReply> m_reply;
  bool m_finished { false };
};
