/*
 * Listens on a loopback port the system picks. Each accepted client becomes a child of the server
 * and is tracked in m_clients. Its binary messages are appended to received and sent back while
 * echo is set. A client that disconnects is removed and deleted later. The destructor only
 * detaches the clients' handlers; the sockets themselves go with the server as its children.
 */
#include "support/WebSocketEchoServer.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

WebSocketEchoServer::WebSocketEchoServer()
    : m_server(new QWebSocketServer(QStringLiteral("echo"), QWebSocketServer::NonSecureMode, this)) {
  // Port 0 lets the system choose; url() reads the chosen port back.
  m_server->listen(QHostAddress::LocalHost, 0);
  connect(m_server, &QWebSocketServer::newConnection, this, [this] {
    // Loops because one newConnection signal may cover several pending clients.
    while (QWebSocket* client = m_server->nextPendingConnection()) {
      client->setParent(this);
      m_clients.append(client);
      connect(client, &QWebSocket::binaryMessageReceived, this, [this, client](const QByteArray& message) {
        received.append(message);
        if (echo) client->sendBinaryMessage(message);
      });
      connect(client, &QWebSocket::disconnected, this, [this, client] {
        m_clients.removeAll(client);
        client->deleteLater();
      });
    }
  });
}

WebSocketEchoServer::~WebSocketEchoServer() {
  // Detaching first keeps the disconnected handlers from editing m_clients while the children are
  // destroyed.
  for (QWebSocket* client : m_clients) client->disconnect(this);
}

QUrl WebSocketEchoServer::url() const {
  return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_server->serverPort()));
}

void WebSocketEchoServer::sendToAll(const QByteArray& message) {
  for (QWebSocket* client : m_clients) client->sendBinaryMessage(message);
}

void WebSocketEchoServer::closeAll() {
  // Iterates a copy, since a close can lead to the disconnected handler removing that client from
  // m_clients.
  for (QWebSocket* client : QList<QWebSocket*>(m_clients)) client->close();
}
