/*
 * Gives scripts one host connection component per add-on. init creates the component and links its
 * notifier's signals to the private slots through kLinks; uninit unlinks them and drops the
 * component. connect, close and send pass through to the component, while m_state follows the
 * notifications: connect moves Idle to Connecting, onConnected moves to Connected, and every end
 * or failure returns to Idle. Incoming packages are filtered by uri and kind before scripts get
 * their data.
 */
#include "scriptproxy/KsWebSocketProxy.h"

#include "KsAddonLog.h"
#include "component/KsServiceRoot.h"
#include "scriptproxy/KsWebSocketPackage.h"
#include "uiforge/KsBinaryStream.h"

namespace {

// The connection's notifications and the slots they reach, as SIGNAL() and SLOT() texts.
const char* const kLinks[][2] = {
    {SIGNAL(dataArrived(quint32,QByteArray)), SLOT(on_receivePackage(quint32,QByteArray))},
    {SIGNAL(connected()), SLOT(onConnected())},
    {SIGNAL(disconnected()), SLOT(onDisconnected())},
    {SIGNAL(peerQuited()), SLOT(onPeerQuited())},
    {SIGNAL(peerQuitedEx(qint32)), SLOT(onPeerQuitedEx(qint32))},
    {SIGNAL(connectFailed(qint32)), SLOT(onConnectFailed(qint32))},
};

}  // namespace

KsWebSocketProxy::KsWebSocketProxy(uint addonId, QObject* parent) : KsAddonLevelScriptObjectProxy(addonId, parent) {}

KsWebSocketProxy::~KsWebSocketProxy() {
  // Nothing the closing connection reports reaches a proxy that is going.
  const comptr<IKSOpConnection> connection = m_connection;
  // uninit resets m_connection, so the copy above keeps the component for the close that follows.
  uninit();
  if (connection) connection->close();
}

QString KsWebSocketProxy::fullName() { return QStringLiteral("WebSocket"); }

// The clone belongs to the add-on that asks for it (KsJsAddon::getObject parents it).
KsAddonLevelScriptObjectProxy* KsWebSocketProxy::clone(uint addonId) { return new KsWebSocketProxy(addonId); }

bool KsWebSocketProxy::init() {
  // A second init keeps the existing connection and its links.
  if (m_connection) return true;
  const comptr<IKSOpConnection> connection =
      KsServiceRoot::createComponent<IKSOpConnection>(kOpConnectionName, IKSOpConnection_UUID);
  QObject* notifier = connection ? connection->notifier() : nullptr;
  // A missing component or notifier returns false with m_connection still empty, so the proxy
  // stays uninitialised.
  if (notifier == nullptr) return false;
  connection->setAddonId(addonId());
  // UniqueConnection keeps any link from being made twice. uninit walks the same kLinks table, so
  // every link made here is undone there.
  for (const auto& link : kLinks) QObject::connect(notifier, link[0], this, link[1], Qt::UniqueConnection);
  m_connection = connection;
  return true;
}

void KsWebSocketProxy::uninit() {
  if (!m_connection) return;
  if (QObject* notifier = m_connection->notifier()) {
    for (const auto& link : kLinks) QObject::disconnect(notifier, link[0], this, link[1]);
  }
  m_connection.reset();
  // Without its connection nothing would ever end a connecting or connected state.
  m_state = Idle;
}

void KsWebSocketProxy::connect() {
  // Calls while connecting or connected are ignored, so only one connect is in flight.
  if (m_state != Idle) return;
  if (!init()) {
    // Without a connection nothing would ever leave the connecting state.
    ADDON_LOG(1, QStringLiteral("init failure"));
    return;
  }
  m_state = Connecting;
  m_connection->connect();
}

void KsWebSocketProxy::close() {
  if (!m_connection) {
    ADDON_LOG(1, QStringLiteral("m_connection is NULL"));
    return;
  }
  // m_state is not changed here; it returns to Idle when the connection reports disconnected.
  m_connection->close();
}

void KsWebSocketProxy::send(KsBinaryStream* msg) {
  if (!m_connection) {
    ADDON_LOG(1, QStringLiteral("m_connection is NULL"));
    return;
  }
  // A null stream sends an empty message, which write still turns into a package holding one zero
  // byte.
  m_connection->send(KsWebSocketPackage::kOutgoingPackageId, KsWebSocketPackage::write(msg ? msg->data() : QByteArray()));
}

void KsWebSocketProxy::on_receivePackage(quint32 uri, const QByteArray& package) {
  // Packages on any other uri are ignored silently; only a package that fails to read is logged.
  if (uri != KsWebSocketPackage::kAddonMessageUri) return;
  qint32 kind = 0;
  QByteArray data;
  QString why;
  if (!KsWebSocketPackage::read(package, &kind, &data, &why)) {
    ADDON_LOG(1, QStringLiteral("addonId:%1 web socket package dropped: %2").arg(addonId()).arg(why));
    return;
  }
  if (kind != KsWebSocketPackage::kAddonMessageKind) return;
  // The stream is a local that ends when emit returns, so handlers must not keep msg.
  KsBinaryStream stream(data);
  emit messageArrived(&stream);
}

void KsWebSocketProxy::onConnected() {
  m_state = Connected;
  emit connected();
}

void KsWebSocketProxy::onDisconnected() {
  m_state = Idle;
  emit disconnected();
}

void KsWebSocketProxy::onPeerQuited() {
  m_state = Idle;
  emit peerQuited();
}

void KsWebSocketProxy::onPeerQuitedEx(qint32 code) {
  m_state = Idle;
  emit peerQuitedEx(code);
}

void KsWebSocketProxy::onConnectFailed(qint32 code) {
  m_state = Idle;
  // A failure ends the connecting state and reaches scripts as errored with the code in the text.
  // For example, code 5 gives "connect failed: 5".
  emit errored(QStringLiteral("connect failed: ") + QString::number(code));
}
