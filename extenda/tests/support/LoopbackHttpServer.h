#pragma once
// A small HTTP/1.0 server on 127.0.0.1 (a free port) for download tests. It serves fixed bytes by
// path, answers 404 otherwise, and counts the requests. Runs on the test's event loop.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

class QTcpServer;

class LoopbackHttpServer : public QObject {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer() override;

  void serve(const QString& path, const QByteArray& body) { m_bodies.insert(path, body); }
  QString url(const QString& path) const;
  int requestCount() const { return m_requests; }

 private:
  void onConnection();

  QTcpServer* m_server;
  QMap<QString, QByteArray> m_bodies;
  int m_requests { 0 };
};
