#pragma once
// Interfaces the framework's components give the host.

#include "ksbase/KsComponent.h"
#include "ksbase/sigslot.h"

#include <QList>
#include <QString>

class DuiWidget;
class KsAddonManager;
class KsScriptObjectProxy;
class QObject;
struct IKSServiceRoot;

constexpr char IKSComponentEntry_UUID[] = "IKSComponentEntry_UUID";
constexpr char IExtendaService_UUID[] = "IExtendaService_UUID";
constexpr char IAddonDownload_UUID[] = "IAddonDownload_UUID";
constexpr char IAddonInfo_UUID[] = "IAddonInfo_UUID";
constexpr char IInnerAddonManager_UUID[] = "IInnerAddonManager_UUID";
constexpr char IVeyoAddon_UUID[] = "IVeyoAddon_UUID";

// The order of the operations of every interface here is part of the interface.

struct IKSComponentEntry : ksComponentBase {
  virtual bool init(IKSServiceRoot* root) = 0;
  virtual bool uninit() = 0;

 protected:
  ~IKSComponentEntry() = default;
};

struct IExtendaService : ksComponentBase {
  virtual void clearScriptObjects() = 0;
  virtual void registeScriptObjectProxy(KsScriptObjectProxy* proxy) = 0;
  virtual void registeScriptUIParentWidget(DuiWidget* widget) = 0;
  virtual bool callAddon(uint addonId) = 0;
  virtual bool removeAddonById(uint addonId) = 0;
  virtual bool isAdddonNeedLoad(uint addonId) = 0;
  virtual bool isAddonLoaded(uint addonId) = 0;
  virtual bool startAddon(uint addonId) = 0;
  virtual bool stopAddon(uint addonId) = 0;

 protected:
  ~IExtendaService() = default;
};

using AddonDownloadStartedSignal = sigslot::signal<uint, const QString&, uint, const QString&, QObject*, bool>;
using AddonDownloadsCanceledSignal = sigslot::signal<const QList<uint>&>;
using AddonLoadedSignal = sigslot::signal<uint, uint, uint, uint>;
using AddonRemovedSignal = sigslot::signal<uint>;

struct IAddonDownload : ksComponentBase {
  virtual AddonDownloadStartedSignal& addonDownloadStarted() = 0;
  virtual AddonDownloadsCanceledSignal& addonDownloadsCanceled() = 0;
  virtual AddonLoadedSignal& addonLoaded() = 0;
  virtual AddonRemovedSignal& addonRemoved() = 0;

 protected:
  ~IAddonDownload() = default;
};

struct IAddonInfo : ksComponentBase {
  virtual QString addonExpandInfo(uint addonId) = 0;

 protected:
  ~IAddonInfo() = default;
};

struct IInnerAddonManager : ksComponentBase {
  virtual KsAddonManager* addonManager() = 0;

 protected:
  ~IInnerAddonManager() = default;
};

// Given to a manager as its run filter; not answered by queryInterface.
struct IInnerAddonFilter {
  virtual int filterAddon(uint type, const QString& addonId) = 0;

 protected:
  ~IInnerAddonFilter() = default;
};

// The add-on component "com.veyo.addon": one template add-on that the host drives outside the
// manager, and the bytes between its script and the host (sigRecv(quint32 addonId, QByteArray)).
struct IVeyoAddon : ksComponentBase {
  // SIGNAL() and SLOT() texts, as QObject::connect takes them.
  virtual bool connect(const char* signal, QObject* receiver, const char* method, int connectionType) = 0;
  virtual bool disconnect(const char* signal, QObject* receiver, const char* method) = 0;
  virtual bool invoke(const char* methodSignature, void** arguments) = 0;
  virtual void create(uint addonId, uint version, const QString& name, const QString& path, int proVersion) = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual QString addonName() = 0;
  virtual uint version() = 0;
  virtual uint addonId() = 0;
  virtual bool send(const char* data, uint length) = 0;
  virtual void create2(uint addonId, uint version, const QString& name, const QString& path, int proVersion,
                       QObject* parent) = 0;

 protected:
  ~IVeyoAddon() = default;
};
