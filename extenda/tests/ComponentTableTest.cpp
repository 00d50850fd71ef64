/*
 * Tests the component factory, the interfaces each component answers, the entry's init and uninit
 * against the fixture's service root and channel service, and what the built library exports. Each
 * test makes its components through createComInstance and holds them in comptr. Init registers the
 * service in the root and connects the add-on manager to the channel service's signals; uninit
 * takes both back, and several tests check connections and log lines to prove it. The memory test
 * runs a separate helper binary and parses one output line per run. The library tests inspect the
 * shared object with dlopen, nm and readelf.
 */
#include "addonmanager/KsAddonManager.h"
#include "component/KsComponentTable.h"
#include "component/KsExtendaService.h"
#include "component/KsPerfRecord.h"
#include "script/KsScriptObjectManager.h"
#include "support/HostFixture.h"
#include "support/TestProxies.h"
#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "uiforge/DuiWidget.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <dlfcn.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace extenda_test;

namespace {

// Returns an empty pointer when the factory fails or the component does not answer interfaceName.
// The factory's pointer is wrapped with adopt rather than gaining a further reference, so the
// component lives only as long as the returned pointer or another holder keeps it.
template <class T>
comptr<T> create(const char* name, const char* interfaceName) {
  void* out = nullptr;
  if (createComInstance(name, nullptr, &out) != S_OK) return {};
  comptr<ksComponentBase> unknown = comptr<ksComponentBase>::adopt(static_cast<ksComponentBase*>(out));
  return unknown.query<T>(interfaceName);
}

class ComponentTableTest : public HostFixture {
 protected:
  // Built anew for each test, since gtest makes one fixture object per test; it is empty if
  // creation failed, which is why the first interface test asserts it.
  comptr<IKSComponentEntry> entry = create<IKSComponentEntry>("com.veyo.extenda", IKSComponentEntry_UUID);

  // Goes from the root through the registered service to its inner manager interface; null when
  // the service does not answer that interface. The service pointer from queryService is adopted,
  // so it is let go when this returns.
  KsAddonManager* managerOf(IKSServiceRoot* r) {
    comptr<ksComponentBase> service = comptr<ksComponentBase>::adopt(r->queryService("com.veyo.extendaservice"));
    const auto inner = service.query<IInnerAddonManager>(IInnerAddonManager_UUID);
    return inner ? inner->addonManager() : nullptr;
  }
};

TEST_F(ComponentTableTest, FactoriesCheckTheirArguments) {
  // A sentinel value, so the test can see that a refused call leaves the out pointer untouched.
  void* out = reinterpret_cast<void*>(0x1234);
  int outer = 0;
  EXPECT_EQ(createComInstance("com.veyo.extenda", &outer, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(createComInstance("com.veyo.extendaservice", nullptr, nullptr), E_POINTER);
  EXPECT_EQ(createComInstance("com.veyo.unknown", nullptr, &out), E_FAIL);
  // A prefix of a known name does not match it; names are compared whole.
  EXPECT_EQ(createComInstance("com.veyo.extend", nullptr, &out), E_FAIL);
  EXPECT_EQ(createComInstance(nullptr, nullptr, &out), E_FAIL);
  EXPECT_EQ(createComInstance("com.veyo.addon", &outer, &out), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(createComInstance("com.veyo.addon", nullptr, &out), S_OK);
  comptr<ksComponentBase> addon = comptr<ksComponentBase>::adopt(static_cast<ksComponentBase*>(out));
  EXPECT_TRUE(addon.query<IVeyoAddon>(IVeyoAddon_UUID));
}

TEST_F(ComponentTableTest, ComponentsAnswerTheirInterfacesOnly) {
  ASSERT_TRUE(entry);
  void* out = nullptr;
  EXPECT_FALSE(entry->queryInterface(IExtendaService_UUID, &out));
  EXPECT_EQ(out, nullptr);
  const auto service = create<IExtendaService>("com.veyo.extendaservice", IExtendaService_UUID);
  ASSERT_TRUE(service);
  // Builds a separate copy of the name so the match cannot rest on the two pointers being the
  // same.
  const std::string sameText = IAddonDownload_UUID;  // names compare by their bytes
  EXPECT_TRUE(service.query<IAddonDownload>(sameText.c_str()));
  EXPECT_TRUE(service.query<IAddonInfo>(IAddonInfo_UUID));
  EXPECT_TRUE(service.query<IInnerAddonManager>(IInnerAddonManager_UUID));
  // The text is the identifier's spelling, not its value, so no interface matches it.
  EXPECT_FALSE(service.query<ksComponentBase>("IInnerAddonFilter_UUID"));
  EXPECT_FALSE(service.query<ksComponentBase>(IKSComponentEntry_UUID));
  const auto download = service.query<IAddonDownload>(IAddonDownload_UUID);
  KsAddonManager* manager = service.query<IInnerAddonManager>(IInnerAddonManager_UUID)->addonManager();
  // The download interface hands out the manager's own signal objects, so their addresses are
  // equal.
  EXPECT_EQ(&download->addonDownloadStarted(), &manager->addonDownloadStarted());
  EXPECT_EQ(&download->addonRemoved(), &manager->addonRemoved());
}

TEST_F(ComponentTableTest, InitNeedsARootWithARegister) {
  // Clears the process-wide root so the test starts with none.
  KsServiceRoot::set(nullptr);
  EXPECT_FALSE(entry->uninit());  // before any init
  EXPECT_FALSE(entry->init(nullptr));
  root->answersRegister = false;
  // A root that does not answer the register interface makes init fail and leaves nothing
  // registered.
  EXPECT_FALSE(entry->init(root.get()));
  EXPECT_FALSE(root->isRegistered("com.veyo.extendaservice"));
}

TEST_F(ComponentTableTest, InitRegistersTheServiceAndUninitTakesItBack) {
  comptr<TestServiceRoot> bare(new TestServiceRoot);  // no channel service at all
  ASSERT_TRUE(entry->init(bare.get()));
  EXPECT_TRUE(bare->isRegistered("com.veyo.extendaservice"));
  // Init records the given root as the process-wide root; the uninit below clears it again.
  EXPECT_EQ(KsServiceRoot::get().get(), bare.get());
  KsAddonManager* first = managerOf(bare.get());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(entry->uninit());
  EXPECT_FALSE(bare->isRegistered("com.veyo.extendaservice"));
  EXPECT_FALSE(KsServiceRoot::get());
  // A second uninit with no init in between fails.
  EXPECT_FALSE(entry->uninit());
  ASSERT_TRUE(entry->init(bare.get()));
  EXPECT_EQ(managerOf(bare.get()), first);  // a second init keeps the service
  EXPECT_TRUE(entry->uninit());
}

TEST_F(ComponentTableTest, ManagerFollowsTheChannelServiceOnce) {
  ASSERT_TRUE(entry->init(root.get()));
  // The single log line checked below shows the switch handler ran once after two inits.
  ASSERT_TRUE(entry->init(root.get()));  // hooks again without doubling connections
  KsAddonManager* manager = managerOf(root.get());
  PAddAppReq request;
  // Sub-channel 8 lists app 301, and the catalogue entry for 301 carries the expand info read back
  // below.
  request.subChannels.insert(8, SubChannelApps {8, {301}, 0});
  AppInfoPack pack;
  pack.id = 301;
  pack.expandInfo = QStringLiteral("expanded");
  request.catalogue.insert(301, pack);
  // A package signed with test key 0 for the built-in add-on 20, placed under the program folder
  // so the join can find it.
  writeFile(programPath + QStringLiteral("addons/20/20"),
            makePackage(addonEntries(0, {qMakePair(QStringLiteral("main.js"), QByteArray("function main() {}"))}),
                        testKey(0).privatePem));
  // The signals fire in the order the channel service would send them: add, switch, join, then all
  // user info ready.
  channel->m_add(request);
  channel->m_switched(8);
  channel->m_joined();
  channel->m_allUserInfoReady();
  const auto info = comptr<ksComponentBase>::adopt(root->queryService("com.veyo.extendaservice")).query<IAddonInfo>(IAddonInfo_UUID);
  EXPECT_EQ(info->addonExpandInfo(301), QStringLiteral("expanded"));
  EXPECT_EQ(log.count(QStringLiteral("[Switch Sub channel]: 8")), 1);
  EXPECT_TRUE(manager->isAddonUnzipping(20));  // the join found the built-in add-on
  // Polls until the add-on finishes loading, or fails when the wait times out.
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return manager->isAddonLoaded(20); }));
  PDelAppReq removal;
  removal.subChannels = {SubChannelApps {8, {301}, 0}};
  // Removing 301 from sub-channel 8 means the manager no longer needs to load it.
  channel->m_remove(removal);
  EXPECT_FALSE(manager->isAdddonNeedLoad(301));

  EXPECT_TRUE(entry->uninit());
  // After uninit the switch no longer reaches the manager, so no log line is written and the
  // channel's signals have no connections left.
  channel->m_switched(9);
  EXPECT_FALSE(log.contains(QStringLiteral("[Switch Sub channel]: 9")));
  EXPECT_FALSE(channel->m_switched.connected());
  EXPECT_FALSE(channel->m_add.connected());
}

TEST_F(ComponentTableTest, ChannelTemplateWithoutAddonsLeavesTheManagerUnconnected) {
  // With add-ons not runnable in the channel template, init still succeeds but the manager stays
  // disconnected, so the add request for 302 is ignored.
  channel->m_template[QStringLiteral("addon.runable")] = false;
  ASSERT_TRUE(entry->init(root.get()));
  KsAddonManager* manager = managerOf(root.get());
  PAddAppReq request;
  request.globalIds = {302};
  channel->m_add(request);
  channel->m_switched(8);
  EXPECT_FALSE(log.contains(QStringLiteral("[Switch Sub channel]")));
  EXPECT_FALSE(manager->isAdddonNeedLoad(302));
  EXPECT_FALSE(channel->m_switched.connected());
  EXPECT_TRUE(entry->uninit());
}

TEST_F(ComponentTableTest, MissingChannelInterfacesAreSkipped) {
  // Only the connections that depend on the missing interfaces are skipped: switch is left
  // unconnected while add and all-user-info are still hooked.
  channel->answersTemplate = false;
  channel->answersInformation = false;
  ASSERT_TRUE(entry->init(root.get()));
  EXPECT_FALSE(channel->m_switched.connected());
  EXPECT_TRUE(channel->m_add.connected());
  EXPECT_TRUE(channel->m_allUserInfoReady.connected());
  EXPECT_TRUE(entry->uninit());
}

TEST_F(ComponentTableTest, FilterAsksTheChannelService) {
  void* out = nullptr;
  ASSERT_EQ(createComInstance("com.veyo.extendaservice", nullptr, &out), S_OK);
  // The out pointer is the service's IExtendaService interface, so the cast goes through that
  // interface before reaching the concrete class.
  auto* service = static_cast<KsExtendaService*>(static_cast<IExtendaService*>(out));
  // The channel answers 2 for add-on 303; the query below passes that answer back, together with
  // the type it was given.
  channel->m_filterAnswers[303] = 2;
  EXPECT_EQ(service->filterAddon(0x20001, QStringLiteral("303")), 2);
  EXPECT_EQ(channel->lastFilterQuery, 2);
  EXPECT_EQ(channel->lastFilterType, 0x20001u);
  // For an add-on the channel has no answer for, for a channel without the add-on info interface,
  // and with no root at all, the result is 1.
  EXPECT_EQ(service->filterAddon(1, QStringLiteral("304")), 1);
  channel->answersAddonInfo = false;
  EXPECT_EQ(service->filterAddon(1, QStringLiteral("303")), 1);
  KsServiceRoot::set(nullptr);
  EXPECT_EQ(service->filterAddon(1, QStringLiteral("303")), 1);
  // This pointer was never adopted, so it is released by hand.
  service->release();
}

TEST_F(ComponentTableTest, ServiceRegistersScriptObjectsWithTheProcesssManager) {
  const auto service = create<IExtendaService>("com.veyo.extendaservice", IExtendaService_UUID);
  SharedTestProxy proxy(QStringLiteral("HostObject"));
  DuiWidget panel;
  panel.setObjectName(QStringLiteral("hostPanel"));
  // The service hands the proxy and the panel to the process-wide script object manager, keyed by
  // the proxy's name and the widget's object name; clearScriptObjects removes both.
  service->registeScriptObjectProxy(&proxy);
  service->registeScriptUIParentWidget(&panel);
  EXPECT_EQ(getScriptObjectManager()->getObject(QStringLiteral("HostObject")), &proxy);
  EXPECT_EQ(getScriptObjectManager()->getScriptUIParent(QStringLiteral("hostPanel")), &panel);
  service->clearScriptObjects();
  EXPECT_EQ(getScriptObjectManager()->getObject(QStringLiteral("HostObject")), nullptr);
  EXPECT_EQ(getScriptObjectManager()->getScriptUIParent(QStringLiteral("hostPanel")), nullptr);
}

TEST_F(ComponentTableTest, ImagesForTheHostAreCompiledIn) {
  for (const char* name : {"app_download_init", "app_download_start", "app_download_pause"}) {
    // The images come from compiled-in Qt resources, so they load with no file on disk.
    QImage image(QStringLiteral(":/theme/extenda/%1.png").arg(QLatin1String(name)));
    EXPECT_EQ(image.size(), QSize(40, 40)) << name;
    EXPECT_TRUE(image.hasAlphaChannel()) << name;
  }
}

TEST_F(ComponentTableTest, PerfRecordIsOneRecordWithItsPrefixCleared) {
  Perf::CPerfRecord* record = Perf::CPerfRecord::GetInstance();
  // GetInstance hands back the same object on every call.
  EXPECT_EQ(record, Perf::CPerfRecord::GetInstance());
  for (int i = 0; i < Perf::CPerfRecord::kClearedPrefix; ++i) EXPECT_EQ(record->bytes()[i], 0);
  Perf::CPerfRecord other;
  // The product wraps modulo 256 in the cast, so for example i = 40 gives 280 - 256 = 24, which
  // yields a varied byte pattern for the copy check.
  for (int i = 0; i < Perf::CPerfRecord::kSize; ++i) other.bytes()[i] = static_cast<unsigned char>(i * 7);
  Perf::CPerfRecord copy;
  copy = other;
  EXPECT_EQ(std::memcmp(copy.bytes(), other.bytes(), Perf::CPerfRecord::kSize), 0);
}

// Whichever allocation fails while a component is made, its own or the object's, the host is told
// that memory ran out. The allocations fail one at a time in a helper process of their own.
TEST(ComponentTableMemoryTest, AFailedAllocationGivesOutOfMemory) {
  ks_testing::TempHome home;  // the helper's HOME and XDG folders
  const std::vector<std::string> names {"com.veyo.extenda", "com.veyo.extendaservice", "com.veyo.addon"};
  ks_testing::ChildProcess::Options options;
  options.environment = {"QT_QPA_PLATFORM=offscreen"};
  // The three component names are passed as the helper's arguments, one run sequence per name.
  ks_testing::ChildProcess helper((ks_testing::BinDir() / "extenda_component_memory_helper").string(), names, options);
  // An empty result means the helper did not finish within the timeout.
  const std::optional<std::string> output = helper.readToEnd(std::chrono::seconds(120));
  ASSERT_TRUE(output.has_value());
  ASSERT_EQ(helper.exitCode(std::chrono::seconds(30)), 0);

  std::map<std::string, std::vector<std::pair<long, std::string>>> runs;  // name -> (failed allocation, result)
  std::istringstream lines(*output);
  // Each line reads as a name, an allocation number and the result text, split on whitespace.
  for (std::string name, result; lines >> name;) {
    // Stays -1 when a line lacks its number, so a malformed line fails the pair comparisons below.
    long allocation = -1;
    lines >> allocation >> result;
    runs[name].emplace_back(allocation, result);
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto& tried = runs[name];
    ASSERT_GE(tried.size(), 3u) << "the object's allocation, at least one of its own, then none";
    for (std::size_t i = 0; i + 1 < tried.size(); ++i) {
      // Run i fails allocation i + 1 and must give 0x8007000E, the out-of-memory result; for
      // example tried[0] must be (1, 0x8007000E).
      EXPECT_EQ(tried[i], std::make_pair(static_cast<long>(i + 1), std::string("0x8007000E")));
    }
    // The final run failed no allocation, so it reports 0 and S_OK.
    EXPECT_EQ(tried.back(), std::make_pair(0L, std::string("0x00000000")));
  }
}

TEST(ExtendaLibraryTest, ExportsCreateComInstanceAndHidesTheRest) {
  const std::string path = (ks_testing::LibDir() / "libextenda.so").string();
  // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here instead of at
  // a later call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Create = HRESULT (*)(const char*, void*, void**);
  auto create = reinterpret_cast<Create>(dlsym(library, "createComInstance"));
  ASSERT_NE(create, nullptr);
  void* out = nullptr;
  // An unknown name gives E_FAIL through the exported entry, just as it does when linked directly.
  EXPECT_EQ(create("nothing", nullptr, &out), E_FAIL);
  // Mangled names are looked up directly: the two internal classes and the script type setup must
  // not resolve, while the performance record and the script object manager entry must.
  EXPECT_EQ(dlsym(library, "_ZN15KsAddonMemCache8instanceEv"), nullptr);
  EXPECT_EQ(dlsym(library, "_ZN14KsAddonPackage4readERK10QByteArrayRK5QListIS0_ERS3_I5QPairI7QStringS0_EE"), nullptr);
  EXPECT_NE(dlsym(library, "_ZN4Perf11CPerfRecord11GetInstanceEv"), nullptr);
  EXPECT_NE(dlsym(library, "_Z22getScriptObjectManagerv"), nullptr);
  EXPECT_EQ(dlsym(library, "_Z15initScriptTypesP13QScriptEngine"), nullptr);
}

TEST(ExtendaLibraryTest, ExportsExactlyTheFrameworksClassesAndEntries) {
  const QString path = QString::fromStdString((ks_testing::LibDir() / "libextenda.so").string());
  QProcess nm;
  // With -D and -C, nm lists the dynamic symbols demangled, and --defined-only leaves out those
  // imported from other libraries.
  nm.start(QStringLiteral("nm"), {QStringLiteral("-DC"), QStringLiteral("--defined-only"), path});
  ASSERT_TRUE(nm.waitForFinished(60000));
  ASSERT_EQ(nm.exitCode(), 0);
  static const QRegularExpression allowed(QStringLiteral(
      "^(createComInstance|getScriptObjectManager\\(\\)|((vtable|typeinfo|typeinfo name) for )?"
      "(Perf::CPerfRecord|KsAddonManager|KsAddon|KsJsAddon|KsScriptObjectProxy|KsAddonLevelScriptObjectProxy|"
      "KsScriptObjectManager|KsAuthenticationProxy|KsWebSocketProxy|VeyoExternalWidget)(::.*)?)$"));
  QSet<QString> classes;
  for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // section from the third space-separated field to the end keeps demangled names that contain
    // spaces whole.
    const QString symbol = line.section(QLatin1Char(' '), 2);
    const QRegularExpressionMatch match = allowed.match(symbol);
    EXPECT_TRUE(match.hasMatch()) << symbol.toStdString();
    // Capture group 4 is the class name; for the two free entries it is empty, so the whole symbol
    // is recorded instead.
    classes << (match.captured(4).isEmpty() ? symbol : match.captured(4));
  }
  // Comparing to the exact set also requires that every listed class exports at least one symbol.
  EXPECT_EQ(classes, (QSet<QString> {QStringLiteral("createComInstance"), QStringLiteral("getScriptObjectManager()"),
                                     QStringLiteral("Perf::CPerfRecord"), QStringLiteral("KsAddonManager"),
                                     QStringLiteral("KsAddon"), QStringLiteral("KsJsAddon"), QStringLiteral("KsScriptObjectProxy"),
                                     QStringLiteral("KsAddonLevelScriptObjectProxy"), QStringLiteral("KsScriptObjectManager"),
                                     QStringLiteral("KsAuthenticationProxy"), QStringLiteral("KsWebSocketProxy"),
                                     QStringLiteral("VeyoExternalWidget")}));
}

// The web socket goes over the host's connection component: the library opens no socket itself.
TEST(ExtendaLibraryTest, NeedsNoQtWebSocketsLibrary) {
  const QString path = QString::fromStdString((ks_testing::LibDir() / "libextenda.so").string());
  QProcess readelf;
  readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), path});
  ASSERT_TRUE(readelf.waitForFinished(60000));
  ASSERT_EQ(readelf.exitCode(), 0);
  const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
  // Requiring the Qt Script dependency shows the dynamic section was really read, so the missing
  // WebSockets entry means something.
  ASSERT_TRUE(dynamic.contains(QStringLiteral("libQt5Script.so"))) << dynamic.toStdString();
  EXPECT_FALSE(dynamic.contains(QStringLiteral("WebSockets"), Qt::CaseInsensitive)) << dynamic.toStdString();
}

}  // namespace
