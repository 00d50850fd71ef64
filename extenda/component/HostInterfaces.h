#pragma once
// Interfaces the host program implements and the framework calls. Services come from the host's
// service root by name; a service answers the interfaces below through queryInterface.

#include "addonmanager/AddonRequests.h"
#include "ksbase/KsComponent.h"
#include "ksbase/sigslot.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QVariant>

#include <string>

class DuiWidget;
class QObject;
class QWidget;

constexpr char IServiceRegister_UUID[] = "IServiceRegister_UUID";
constexpr char IVeyoConfig_UUID[] = "IVeyoConfig_UUID";
constexpr char IVeyoUtilityEx_UUID[] = "IVeyoUtilityEx_UUID";
constexpr char IVeyoAddonInfo_UUID[] = "IVeyoAddonInfo_UUID";
constexpr char IVeyoChannelInfomation_UUID[] = "IVeyoChannelInfomation_UUID";
constexpr char IVeyoChannelUserList_UUID[] = "IVeyoChannelUserList_UUID";
constexpr char IChannelTemplate_UUID[] = "IChannelTemplate_UUID";
constexpr char IVeyoChannelWindow_UUID[] = "IVeyoChannelWindow_UUID";
constexpr char IVeyoAuthentication_UUID[] = "IVeyoAuthentication_UUID";
constexpr char IKSOpConnection_UUID[] = "IKSOpConnection_UUID";

constexpr char kCommonServiceName[] = "com.veyo.commonservice";
constexpr char kChannelServiceName[] = "com.veyo.channelservice";
constexpr char kOpConnectionName[] = "com.veyo.opconnection";  // a component, made by name

// The root handed to the framework's init; it also answers IServiceRegister.
struct IKSServiceRoot : ksComponentBase {
  // The service with one reference taken for the caller, or null.
  virtual ksComponentBase* queryService(const char* serviceName) = 0;

 protected:
  ~IKSServiceRoot() = default;
};

struct IServiceRegister : ksComponentBase {
  virtual bool registerService(const char* serviceName, ksComponentBase* service) = 0;
  virtual bool unregisterService(const char* serviceName) = 0;

 protected:
  ~IServiceRegister() = default;
};

// Of "com.veyo.commonservice".
struct IVeyoConfig : ksComponentBase {
  virtual QString programPath() = 0;  // folder of the host program, ending with '/'
  virtual QString productInfo(const QString& key) = 0;  // empty for an unknown key

 protected:
  ~IVeyoConfig() = default;
};

// Of "com.veyo.commonservice": where the host's widgets are on screen.
struct IVeyoUtilityEx : ksComponentBase {
  virtual QPoint widgetScreenPos(DuiWidget* widget) = 0;  // the widget's origin on screen
  virtual QPoint screenToWidget(DuiWidget* widget, const QPoint& screenPoint) = 0;

 protected:
  ~IVeyoUtilityEx() = default;
};

// Of "com.veyo.commonservice": the signed-in user's account.
struct IVeyoAuthentication : ksComponentBase {
  virtual std::u16string cookie() = 0;
  virtual std::string cookieEx() = 0;
  virtual std::string password() = 0;
  virtual std::u16string passport() = 0;
  virtual std::u16string account() = 0;
  virtual bool isEmailLogin() = 0;
  virtual bool isDXnet() = 0;
  virtual quint32 getMyUid() = 0;
  virtual quint32 getWANIp() = 0;

 protected:
  ~IVeyoAuthentication() = default;
};

// The host's connection component "com.veyo.opconnection", made once per use. An add-on launch
// has the host compose the texts and perform the launch once the last one is set. An add-on's web
// socket carries packages over the host's connection to the add-on's server side: the notifier
// has the signals dataArrived(quint32 uri, QByteArray package), connected(), disconnected(),
// peerQuited(), peerQuitedEx(qint32) and connectFailed(qint32 code), on the user-interface thread.
struct IKSOpConnection : ksComponentBase {
  virtual void setAddonId(uint addonId) = 0;
  virtual QString composeParam(int launchType, const QString& application, const QString& addonFolder, int proVersion,
                               bool isTemplate) = 0;
  virtual QString composeVirtualIp(const QString& virtualIp, quint32 uid, uint addonVersion, const QString& param) = 0;
  virtual void setVirtualIp(const QString& virtualIp) = 0;
  virtual void setPath(const QString& path) = 0;
  virtual void setParam(const QString& param) = 0;
  virtual void connect() = 0;
  virtual void close() = 0;
  virtual void send(quint32 packageId, const QByteArray& package) = 0;
  virtual QObject* notifier() = 0;

 protected:
  ~IKSOpConnection() = default;
};

// The rest are answered by "com.veyo.channelservice".
// The channel window: a widget with the properties "iconic" and "visible" and the signal
// visibleChanged(bool); the add-ons' windows are its children.
struct IVeyoChannelWindow : ksComponentBase {
  virtual QWidget* channelWindow() = 0;

 protected:
  ~IVeyoChannelWindow() = default;
};

struct IChannelTemplate : ksComponentBase {
  virtual QVariant templateProperty(const QString& name) = 0;

 protected:
  ~IChannelTemplate() = default;
};

struct IVeyoChannelInfomation : ksComponentBase {
  virtual sigslot::signal<uint>& subChannelSwitched() = 0;
  virtual sigslot::signal<>& joined() = 0;

 protected:
  ~IVeyoChannelInfomation() = default;
};

struct IVeyoChannelUserList : ksComponentBase {
  virtual sigslot::signal<>& allUserInfoReady() = 0;
  virtual uint parentSidOf(uint sid) = 0;  // 0 when sid has no parent

 protected:
  ~IVeyoChannelUserList() = default;
};

struct IVeyoAddonInfo : ksComponentBase {
  virtual sigslot::signal<const AddonInfo&>& loadAddonOldRequested() = 0;
  virtual sigslot::signal<uint, const QString&, bool>& unloadAddonOldRequested() = 0;
  virtual sigslot::signal<const PAddAppReq&>& addRequested() = 0;
  virtual sigslot::signal<const PDelAppReq&>& removeRequested() = 0;
  // The host's run filter: 2 keeps the add-on from running.
  virtual int filterAddon(uint addonId, uint type, int query) = 0;

 protected:
  ~IVeyoAddonInfo() = default;
};

// The channel a manager may be given; kept and released only.
struct IChannel : ksComponentBase {
 protected:
  ~IChannel() = default;
};
