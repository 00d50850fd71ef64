/*
 * Stands in for the host's connection component. Each TestOpConnection owns a
 * TestConnectionNotifier that wraps one QWebSocket. Launch calls are appended to a process-wide
 * list, which the factory clears each time it makes a connection. connect() opens the socket on
 * the URL given to setServerUrl, send() records the package id and sends the bytes as one binary
 * message, and socket events come back as the notifier's signals. Each notifier adds itself to a
 * static list when constructed and removes itself when destroyed, so notifiers() can give tests
 * the live ones in creation order.
 */
#include "support/TestOpConnection.h"

#include "ksbase/KsComponentRegistry.h"

#include <QWebSocket>

namespace {

// A function-local static, so the URL exists before its first use whatever the static
// initialization order; it stays empty until setServerUrl is called.
QUrl& serverUrl() {
  static QUrl url;
  return url;
}

// Entries are QPointers, so one left behind reads as null instead of dangling; the constructor
// prunes the nulls.
QList<QPointer<TestConnectionNotifier>>& liveNotifiers() {
  static QList<QPointer<TestConnectionNotifier>> notifiers;
  return notifiers;
}

}  // namespace

TestConnectionNotifier::TestConnectionNotifier() {
  // Nulls are pruned before appending, and appending last keeps the list in creation order.
  liveNotifiers().removeAll(nullptr);
  liveNotifiers().append(this);
}

TestConnectionNotifier::~TestConnectionNotifier() {
  // Removed first, so notifiers() cannot return this object while it is being torn down.
  liveNotifiers().removeAll(this);
  if (m_socket) {
    // Detaching this object's handlers before abort means any signal the socket emits while
    // closing reaches no lambda of a notifier being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
    delete m_socket;
  }
}

void TestConnectionNotifier::open(const QUrl& url) {
  // Reopening replaces any earlier socket, and deleting it drops its connections, so an old
  // socket's events never touch the new m_open.
  delete m_socket;
  m_open = false;
  m_socket = new QWebSocket;
  QObject::connect(m_socket, &QWebSocket::connected, this, [this] {
    m_open = true;
    emit connected();
  });
  QObject::connect(m_socket, &QWebSocket::disconnected, this, [this] {
    // m_open only becomes true on connected, so an attempt that never connected is reported once,
    // by connectFailed, and not also as disconnected.
    if (!m_open) return;  // a failed attempt was reported as such
    m_open = false;
    emit disconnected();
  });
  QObject::connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                   [this](QAbstractSocket::SocketError error) {
                     // Only errors before connected count as a failed connect, with the socket
                     // error as the code; a drop after opening is reported by the disconnected
                     // handler.
                     if (!m_open) emit connectFailed(static_cast<qint32>(error));
                   });
  QObject::connect(m_socket, &QWebSocket::binaryMessageReceived, this,
                   [this](const QByteArray& message) { emit dataArrived(901, message); });
  m_socket->open(url);
}

void TestConnectionNotifier::close() {
  // The close is asynchronous; disconnected is emitted later, and only if the socket had
  // connected.
  if (m_socket) m_socket->close();
}

void TestConnectionNotifier::sendBinary(const QByteArray& bytes) {
  // Bytes are dropped silently before connected and after a disconnect, although send() has
  // already recorded the package id.
  if (m_socket && m_open) m_socket->sendBinaryMessage(bytes);
}

QStringList& TestOpConnection::calls() {
  static QStringList recorded;
  return recorded;
}

void TestOpConnection::registerFactory(bool available) {
  if (!available) {
    ksRegisterComponentFactory(kOpConnectionName, nullptr);
    return;
  }
  // Each created connection starts with an empty call list and one reference held for the caller;
  // TestRefCounted deletes it when the count falls to zero.
  ksRegisterComponentFactory(kOpConnectionName, [] {
    calls().clear();
    auto* connection = new TestOpConnection;
    connection->addRef();
    return static_cast<ksComponentBase*>(connection);
  });
}

void TestOpConnection::setServerUrl(const QUrl& url) { serverUrl() = url; }

// Skips entries whose notifier is already gone.
QList<TestConnectionNotifier*> TestOpConnection::notifiers() {
  QList<TestConnectionNotifier*> alive;
  for (const auto& notifier : liveNotifiers()) {
    if (notifier) alive.append(notifier.data());
  }
  return alive;
}

bool TestOpConnection::queryInterface(const char* name, void** out) {
  *out = nullptr;
  // Answers only the base and connection interfaces, both with the same IKSOpConnection pointer; a
  // success adds a reference the caller must release.
  if (!ksIsSameIID(name, IUnk_UUID) && !ksIsSameIID(name, IKSOpConnection_UUID)) return false;
  *out = static_cast<IKSOpConnection*>(this);
  addRef();
  return true;
}

void TestOpConnection::setAddonId(uint id) {
  m_notifier.addonId = id;
  calls() << QStringLiteral("setAddonId %1").arg(id);
}

QString TestOpConnection::composeParam(int launchType, const QString& application, const QString& addonFolder,
                                       int proVersion, bool isTemplate) {
  // arg(application, addonFolder) fills %2 and %3 in one call, and isTemplate prints as 1 or 0.
  calls() << QStringLiteral("composeParam %1 %2 %3 %4 %5").arg(launchType).arg(application, addonFolder).arg(proVersion).arg(isTemplate);
  return QStringLiteral("param;");
}

QString TestOpConnection::composeVirtualIp(const QString& virtualIp, quint32 uid, uint addonVersion, const QString& param) {
  calls() << QStringLiteral("composeVirtualIp %1 %2 %3 %4").arg(virtualIp).arg(uid).arg(addonVersion).arg(param);
  return QStringLiteral("vip;");
}

void TestOpConnection::setVirtualIp(const QString& virtualIp) { calls() << QStringLiteral("setVirtualIp ") + virtualIp; }
void TestOpConnection::setPath(const QString& path) { calls() << QStringLiteral("setPath ") + path; }
void TestOpConnection::setParam(const QString& param) { calls() << QStringLiteral("setParam ") + param; }

// The URL is read when connect() is called, so setServerUrl only has to come before connect, not
// before the factory runs.
void TestOpConnection::connect() { m_notifier.open(serverUrl()); }

void TestOpConnection::close() { m_notifier.close(); }

void TestOpConnection::send(quint32 packageId, const QByteArray& package) {
  // The id is recorded even when the socket is not open and sendBinary drops the bytes.
  m_notifier.sentPackageIds.append(packageId);
  m_notifier.sendBinary(package);
}
