#pragma once
// The component "com.veyo.addon": lets the host create and drive one template add-on outside the
// manager and carries bytes between that add-on's script and the host: the script's Sys.send
// arrives as sigRecv, the host's send as the script's Sys.messageArrived. Counted like every
// component; its last release deletes the add-on it made. User-interface thread.

#include "addon/IAddonReceiver.h"
#include "addon/KsAddon.h"
#include "component/ExtendaInterfaces.h"

#include <QAtomicInteger>
#include <QByteArray>
#include <QObject>
#include <QPointer>

class KsAddonWrapper final : public QObject, public IVeyoAddon, public IAddonReceiver {
  Q_OBJECT

 public:
  KsAddonWrapper();

  long addRef() override;
  long release() override;
  bool queryInterface(const char* interfaceName, void** out) override;
  int reserved() override { return 0; }

  bool connect(const char* signal, QObject* receiver, const char* method, int connectionType) override;
  bool disconnect(const char* signal, QObject* receiver, const char* method) override;
  bool invoke(const char* methodSignature, void** arguments) override;
  void create(uint addonId, uint version, const QString& name, const QString& path, int proVersion) override;
  void start() override;
  void stop() override;
  QString addonName() override;
  uint version() override;
  uint addonId() override;
  bool send(const char* data, uint length) override;
  void create2(uint addonId, uint version, const QString& name, const QString& path, int proVersion,
               QObject* parent) override;

  void receive(uint addonId, const QByteArray& data) override;

 signals:
  void sigRecv(quint32 addonId, QByteArray bytes);

 private:
  ~KsAddonWrapper() override;

  QAtomicInteger<long> m_refs { 0 };
  QPointer<QObject> m_self;
  QPointer<KsAddon> m_addon;
};
