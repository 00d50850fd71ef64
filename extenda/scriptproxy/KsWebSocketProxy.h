#pragma once
// "WebSocket": each add-on's message channel to its server side, over the host's connection
// component "com.veyo.opconnection" (this library opens no socket itself). The registered proxy
// only makes clones; each clone belongs to its add-on. State: 0 idle, 1 connecting, 2 connected;
// a failed connect goes back to 0 and reports errored. User-interface thread.

#include "ExtendaExport.h"
#include "component/HostInterfaces.h"
#include "script/KsAddonLevelScriptObjectProxy.h"

#include <QByteArray>

class KsBinaryStream;

class EXTENDA_EXPORT KsWebSocketProxy : public KsAddonLevelScriptObjectProxy {
  Q_OBJECT

 public:
  enum State { Idle = 0, Connecting = 1, Connected = 2 };

  explicit KsWebSocketProxy(uint addonId = 0, QObject* parent = nullptr);
  ~KsWebSocketProxy() override;

  QString fullName() override;
  KsAddonLevelScriptObjectProxy* clone(uint addonId) override;
  State state() const { return m_state; }

  Q_INVOKABLE bool init();
  Q_INVOKABLE void uninit();
  Q_INVOKABLE void connect();
  Q_INVOKABLE void close();
  Q_INVOKABLE void send(KsBinaryStream* msg);

 signals:
  void connected();
  void errored(const QString& reason);
  void disconnected();
  void peerQuited();
  void messageArrived(KsBinaryStream* msg);
  void peerQuitedEx(qint32 code);

 private slots:
  void on_receivePackage(quint32 uri, const QByteArray& package);
  void onConnected();
  void onDisconnected();
  void onPeerQuited();
  void onPeerQuitedEx(qint32 code);
  void onConnectFailed(qint32 code);

 private:
  comptr<IKSOpConnection> m_connection;
  State m_state { Idle };
};
