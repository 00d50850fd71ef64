#pragma once
// The host's connection component "com.veyo.opconnection" in tests, benchmarks and helpers. It
// records what a launch tells it, and carries an add-on's web-socket packages over a real Qt
// WebSockets connection: each package is one binary message to the server, and each binary message
// from the server arrives as a package of uri 901.

#include "component/HostInterfaces.h"
#include "support/TestRefCounted.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class QWebSocket;

// The notifier of one connection; its signals are public, so that tests can also deliver packages
// of their own.
class TestConnectionNotifier : public QObject {
  Q_OBJECT

 public:
  TestConnectionNotifier();
  ~TestConnectionNotifier() override;

  void open(const QUrl& url);
  void close();
  void sendBinary(const QByteArray& bytes);

  QList<quint32> sentPackageIds;
  uint addonId { 0 };  // as the connection was told

 signals:
  void dataArrived(quint32 uri, const QByteArray& package);
  void connected();
  void disconnected();
  void peerQuited();
  void peerQuitedEx(qint32 code);
  void connectFailed(qint32 code);

 private:
  QWebSocket* m_socket { nullptr };
  bool m_open { false };
};

class TestOpConnection final : public TestRefCounted<IKSOpConnection> {
 public:
  // Every launch call of the last connection made, in order ("setPath /x", ...).
  static QStringList& calls();
  // Makes "com.veyo.opconnection" available to coCreateComInstance (or takes it away).
  static void registerFactory(bool available);
  // Where connect() goes: "ws://127.0.0.1:<port>".
  static void setServerUrl(const QUrl& url);
  // The notifiers of the connections alive now, oldest first.
  static QList<TestConnectionNotifier*> notifiers();

  bool queryInterface(const char* name, void** out) override;
  void setAddonId(uint addonId) override;
  QString composeParam(int launchType, const QString& application, const QString& addonFolder, int proVersion,
                       bool isTemplate) override;
  QString composeVirtualIp(const QString& virtualIp, quint32 uid, uint addonVersion, const QString& param) override;
  void setVirtualIp(const QString& virtualIp) override;
  void setPath(const QString& path) override;
  void setParam(const QString& param) override;
  void connect() override;
  void close() override;
  void send(quint32 packageId, const QByteArray& package) override;
  QObject* notifier() override { return &m_notifier; }

 private:
  TestConnectionNotifier m_notifier;
};
