/*
 * Declares the test host: three self-deleting, reference-counted objects and a channel window
 * widget. The root looks up services in two maps, one the test fills with addService and one the
 * code under test fills through IServiceRegister. The channel service answers interfaces by flags.
 * It also exposes its sigslot signals and answer tables as public members, so a test can fire host
 * events and set the replies the code reads back.
 */
#pragma once
// A host for the framework in tests: a service root with a service register, the common service
// (program path) and a channel service whose interfaces can each be left out.

#include "component/HostInterfaces.h"
#include "support/TestOpConnection.h"
#include "support/TestRefCounted.h"

#include <QAtomicInteger>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>
#include <string>

// The common service: the program path, product facts, where widgets are on screen (the scene's
// origin at screenOrigin), and the signed-in user's account.
class TestCommonService final : public IVeyoConfig, public IVeyoUtilityEx, public IVeyoAuthentication {
 public:
  // The path is fixed at construction; HostFixture passes its home's program folder.
  explicit TestCommonService(QString programPath) : m_programPath(std::move(programPath)) {}
  long addRef() override { return ++m_refs; }
  long release() override;
  int reserved() override { return 0; }
  bool queryInterface(const char* name, void** out) override;
  QString programPath() override { return m_programPath; }
  // Product facts come from products; a missing key gives an empty string.
  QString productInfo(const QString& key) override { return products.value(key); }
  QPoint widgetScreenPos(DuiWidget* widget) override;
  QPoint screenToWidget(DuiWidget* widget, const QPoint& screenPoint) override;

  std::u16string cookie() override { return u"cookie"; }
  std::string cookieEx() override { return "cookieEx"; }
  std::string password() override { return accountPassword; }
  std::u16string passport() override { return u"passport"; }
  std::u16string account() override { return u"account"; }
  bool isEmailLogin() override { return false; }
  bool isDXnet() override { return false; }
  // 0 until a test sets uid.
  quint32 getMyUid() override { return uid; }
  quint32 getWANIp() override { return 0; }

  quint32 uid { 0 };
  std::string accountPassword { "password" };
  QMap<QString, QString> products;
  // The scene origin's place on screen, used by both position conversions.
  QPoint screenOrigin { 1000, 500 };

 private:
  // Private, so the object cannot live on the stack and is freed only by its own release.
  ~TestCommonService() = default;
  // Atomic, so increments and decrements of the count do not race.
  QAtomicInteger<long> m_refs { 0 };
  QString m_programPath;
};

// The host's channel window: "iconic", "visible" and visibleChanged(bool).
class TestChannelWindow : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool iconic READ iconic)

 public:
  bool iconic() const { return m_iconic; }
  // Changes the flag only; no signal is emitted.
  void setIconic(bool iconic) { m_iconic = iconic; }

 signals:
  // Nothing in the widget emits this; tests emit it.
  void visibleChanged(bool visible);

 private:
  bool m_iconic { false };
};

class TestChannelService final : public IChannelTemplate,
                                 public IVeyoChannelInfomation,
                                 public IVeyoChannelUserList,
                                 public IVeyoAddonInfo,
                                 public IVeyoChannelWindow {
 public:
  long addRef() override { return ++m_refs; }
  long release() override;
  int reserved() override { return 0; }
  bool queryInterface(const char* name, void** out) override;

  // Values come from m_template, which starts with addon.runable set to true; an unknown name
  // gives an invalid QVariant.
  QVariant templateProperty(const QString& name) override { return m_template.value(name); }
  sigslot::signal<uint>& subChannelSwitched() override { return m_switched; }
  sigslot::signal<>& joined() override { return m_joined; }
  sigslot::signal<>& allUserInfoReady() override { return m_allUserInfoReady; }
  // A sid with no parent set gives 0.
  uint parentSidOf(uint sid) override { return m_parents.value(sid); }
  sigslot::signal<const AddonInfo&>& loadAddonOldRequested() override { return m_loadOld; }
  sigslot::signal<uint, const QString&, bool>& unloadAddonOldRequested() override { return m_unloadOld; }
  sigslot::signal<const PAddAppReq&>& addRequested() override { return m_add; }
  sigslot::signal<const PDelAppReq&>& removeRequested() override { return m_remove; }
  int filterAddon(uint addonId, uint type, int query) override;
  // Becomes null once the widget is deleted, since window is a QPointer.
  QWidget* channelWindow() override { return window.data(); }

  // Answered as IVeyoChannelWindow when set.
  QPointer<QWidget> window;
  // Which interfaces queryInterface answers (all by default).
  bool answersTemplate { true };
  bool answersInformation { true };
  bool answersUserList { true };
  bool answersAddonInfo { true };

  QMap<QString, QVariant> m_template {{QStringLiteral("addon.runable"), true}};
  QMap<uint, uint> m_parents;
  QMap<uint, int> m_filterAnswers;  // by add-on id; 1 when absent
  // Updated by each filterAddon call, so a test can check what the code asked.
  int lastFilterQuery { 0 };
  uint lastFilterType { 0 };
  // The accessors above return these same objects, so a test can emit host events on them
  // directly.
  sigslot::signal<uint> m_switched;
  sigslot::signal<> m_joined;
  sigslot::signal<> m_allUserInfoReady;
  sigslot::signal<const AddonInfo&> m_loadOld;
  sigslot::signal<uint, const QString&, bool> m_unloadOld;
  sigslot::signal<const PAddAppReq&> m_add;
  sigslot::signal<const PDelAppReq&> m_remove;

 private:
  ~TestChannelService() = default;
  QAtomicInteger<long> m_refs { 0 };
};

// The service root, with a register that the code under test can fill; queryService consults the
// test's own services first.
class TestServiceRoot final : public IKSServiceRoot, public IServiceRegister {
 public:
  long addRef() override { return ++m_refs; }
  long release() override;
  int reserved() override { return 0; }
  bool queryInterface(const char* name, void** out) override;

  ksComponentBase* queryService(const char* serviceName) override;
  bool registerService(const char* serviceName, ksComponentBase* service) override;
  bool unregisterService(const char* serviceName) override;

  // Replaces any service the test already added under the name.
  void addService(const std::string& name, ksComponentBase* service) { m_services[name] = comptr<ksComponentBase>(service); }
  // Looks only at registered services, not ones the test added.
  bool isRegistered(const std::string& name) const { return m_registered.count(name) != 0; }
  ksComponentBase* registered(const std::string& name) const;

  // When false, queryInterface refuses IServiceRegister, so the code sees a root without a
  // register.
  bool answersRegister { true };

 private:
  ~TestServiceRoot() = default;
  QAtomicInteger<long> m_refs { 0 };
  // Kept apart from the registered map, so unregistering never removes a service the test added.
  std::map<std::string, comptr<ksComponentBase>> m_services;
  std::map<std::string, comptr<ksComponentBase>> m_registered;
};
