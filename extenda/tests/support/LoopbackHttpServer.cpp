/*
 * Accepts loopback connections and gives each socket its own buffer, captured by that socket's
 * readyRead handler. Once a buffer holds the end of the headers, the handler answers by the
 * request line's path from the served bodies and closes the socket.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

LoopbackHttpServer::LoopbackHttpServer() : m_server(new QTcpServer(this)) {
  // Port 0 lets the system pick a free port; url() reads it back from serverPort().
  m_server->listen(QHostAddress::LocalHost, 0);
  connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

QString LoopbackHttpServer::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path);
}

void LoopbackHttpServer::onConnection() {
  while (QTcpSocket* socket = m_server->nextPendingConnection()) {
    socket->setParent(this);
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
      request->append(socket->readAll());
      // Only the headers are awaited; a request body is not read.
      if (!request->contains("\r\n\r\n")) return;
      ++m_requests;
      const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
      // The path is the second word, e.g. "GET /a.bin HTTP/1.1" gives "/a.bin"; a line with fewer
      // than two words gives an empty path.
      const QString path = words.size() >= 2 ? QString::fromLatin1(words.at(1)) : QString();
      const auto body = m_bodies.constFind(path);
      QByteArray response;
      if (body == m_bodies.constEnd()) {
        response = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      } else {
        response = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: " +
                   QByteArray::number(body->size()) + "\r\n\r\n" + *body;
      }
      socket->write(response);
      socket->disconnectFromHost();
    });
    // The socket is freed once the connection closes after disconnectFromHost.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}
