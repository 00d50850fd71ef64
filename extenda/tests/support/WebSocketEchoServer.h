#pragma once
// A Qt WebSockets server on 127.0.0.1 (a port the system picks) that records every binary message
// it gets and, unless told otherwise, sends it straight back. Runs on the thread that made it,
// which must run the event loop.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

class QWebSocket;
class QWebSocketServer;

class WebSocketEchoServer : public QObject {
  Q_OBJECT

 public:
  WebSocketEchoServer();
  ~WebSocketEchoServer() override;

  QUrl url() const;
  int clientCount() const { return m_clients.size(); }
  QList<QByteArray> received;
  bool echo { true };

  // Sends one binary message to every client.
  void sendToAll(const QByteArray& message);
  // Closes every client's connection.
  void closeAll();

 private:
  QWebSocketServer* m_server;
  QList<QWebSocket*> m_clients;
};
