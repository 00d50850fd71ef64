#pragma once
// "HttpDownloader": downloads over http or https through the widget library's HTTP manager, in
// the category "plugindownload", cached unless told otherwise. Any other URL completes false
// without a request; so does a download past the manager's bound or its time-out without a byte.
// The bytes are kept in memory only once the download is whole. Made by scripts with
// new HttpDownloader(), owned by the engine; user-interface thread.

#include <QByteArray>
#include <QObject>
#include <QString>

class KsBinaryStream;

class KsHttpScriptObjectProxy : public QObject {
  Q_OBJECT

 public:
  explicit KsHttpScriptObjectProxy(QObject* parent = nullptr);
  ~KsHttpScriptObjectProxy() override;

  Q_INVOKABLE void downloadFile(const QString& url);
  Q_INVOKABLE void get(const QString& url);
  Q_INVOKABLE QString fileName();
  Q_INVOKABLE void getData(KsBinaryStream* stream);
  Q_INVOKABLE void setMakeCache(bool makeCache);
  Q_INVOKABLE void setCachePolicy(bool applicationCache);

 signals:
  void completed(bool successed);
  void dataAvailable(qint64 size);

 private slots:
  void on_download_done(bool successed);
  void on_readyToRead();

 private:
  QString m_cacheFileName;
  QByteArray m_data;
  bool m_makeCache { true };
  bool m_applicationCache { true };
};
