/*
 * Drives KsAddonManager end to end with real signed packages. The fixture installs version 2 of an
 * add-on on disk together with its mark file, gives the manager catalogue entries and sub-channel
 * lists through addAddons, and then switches sub-channels. Each switch queues unpacking as
 * DuiApplication thread tasks, and the run step comes after those tasks. LoadingHost records the
 * manager's signals and, on each load, adds the ScriptRecorder to the script as its Recorder
 * global, so calls to main and unload show up in recorder.values. Because unpacking finishes
 * asynchronously, tests wait with WaitUntil or unpackTasksDone before checking results.
 */
#include "addon/KsJsAddon.h"
#include "addonmanager/KsAddonManager.h"
#include "addonmanager/KSUpdateTaskQTWarper.h"
#include "support/HostFixture.h"
#include "support/ScriptRecorder.h"
#include "testing/WaitUntil.h"
#include "uiforge/DuiApplication.h"

#include <QDir>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

using namespace extenda_test;

namespace {

// Any 32 hex digits pass the digest check. install writes its mark file with this digest and
// catalogueEntry lists the same one, so the installed-version lookup matches.
const QString kMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");

// Records the script's main and unload in the recorder the host hands every add-on.
QByteArray recordingScript(uint id) {
  // The id is built into each recorded string, as in 'main 40001', so a test with several add-ons
  // can tell whose main or unload ran.
  return QStringLiteral("function main() { Recorder.record('main %1'); }\n"
                        "function unload() { Recorder.record('unload %1'); }\n")
      .arg(id)
      .toUtf8();
}

// A thread task that does nothing but say when its completion step ran: tasks run in the order
// appended, and so do their completion steps, so every unpack task appended before it is done.
class WitnessTask : public DuiThreadTask {
 public:
  explicit WitnessTask(std::shared_ptr<bool> done) : m_done(std::move(done)) {}
  // The worker has nothing to do; only where the completion step falls in the order matters.
  void run() override {}
  void completed() override { *m_done = true; }

 private:
  // The flag is shared so the waiting caller can still read it after the task, handed over as a
  // unique_ptr, is no longer its own.
  std::shared_ptr<bool> m_done;
};

// Waits until every unpack task appended so far has completed.
bool unpackTasksDone() {
  auto done = std::make_shared<bool>(false);
  DuiApplication::instance()->appendThreadTask(std::make_unique<WitnessTask>(done));
  // Returns false if WaitUntil gives up before the witness's completion step has run.
  return ks_testing::WaitUntil([&] { return *done; });
}

struct TestFilter : IInnerAddonFilter {
  QMap<uint, int> answers;  // by add-on id; 1 (run) when absent
  // The id arrives as text and is converted with toUInt for the lookup. The filtered-add-on test
  // sets 2, which keeps that add-on from running on a switch until the host calls it.
  int filterAddon(uint, const QString& addonId) override { return answers.value(addonId.toUInt(), 1); }
};

// The host: notes the notifications and gives every loaded add-on the recorder.
struct LoadingHost : sigslot::has_slots {
  KsAddonManager* manager { nullptr };
  ScriptRecorder* recorder { nullptr };
  // One entry per load notification, stored as {id, tag, type, version}; tests search for a whole
  // entry.
  std::vector<std::vector<uint>> loaded;
  std::vector<uint> removed;
  std::vector<uint> startedDownloads;
  std::vector<TASKID> startedTasks;
  // Optional hook that runs after the recorder has been added, so a test can act from inside the
  // load notification itself.
  std::function<void(uint)> onLoaded;

  void onAddonLoaded(uint id, uint tag, uint type, uint version) {
    loaded.push_back({id, tag, type, version});
    // The add-on object is the manager's child named by its decimal id. The recorder has to be
    // added here, before the script's main runs, or main would find no Recorder global.
    if (auto* addon = manager->findChild<KsJsAddon*>(QString::number(id))) {
      // QtOwnership keeps the script engine from deleting the recorder, which the fixture owns.
      addon->addGlobalObject("Recorder", recorder, QScriptEngine::QtOwnership);
    }
    if (onLoaded) onLoaded(id);
  }
  void onAddonRemoved(uint id) { removed.push_back(id); }
  void onDownloadStarted(uint id, const QString&, uint, const QString&, QObject* task, bool) {
    startedDownloads.push_back(id);
    // The task id is kept so a test can report a failure for exactly the download that just
    // started.
    startedTasks.push_back(qobject_cast<KSUpdateTaskQTWarper*>(task)->taskId());
  }
};

class AddonLoadingTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // The manager gets a pointer to the fixture's filter; filter is declared before manager, so it
    // is destroyed after it.
    manager = std::make_unique<KsAddonManager>(&filter, comptr<IChannel>(), nullptr);
    host.manager = manager.get();
    host.recorder = &recorder;
    manager->addonLoaded().connect(&host, &LoadingHost::onAddonLoaded);
    manager->addonRemoved().connect(&host, &LoadingHost::onAddonRemoved);
    manager->addonDownloadStarted().connect(&host, &LoadingHost::onDownloadStarted);
  }
  void TearDown() override {
    // The manager is reset first, so its add-ons unload before HostFixture tears down what it set
    // up.
    manager.reset();
    HostFixture::TearDown();
  }

  // Installs version 2 of the add-on (package and mark file) and returns its catalogue entry.
  AppInfoPack install(uint id, const QByteArray& script, int signingKey = 0) {
    // Version 2 is the only version catalogueEntry lists and its recommended version, so the
    // catalogue's one version is the installed one. signingKey selects the test key pair; a key
    // the fixture has not configured for verification makes the package fail, as the test using
    // key 2 shows.
    const QString folder = KsAddonHelper::versionFolder(id, 2);
    writeFile(folder + QString::number(id),
              makePackage(addonEntries(2, {qMakePair(QStringLiteral("main.js"), script)}), testKey(signingKey).privatePem));
    markInstalled(id, 2, kMd5);
    return catalogueEntry(id);
  }

  static AppInfoPack catalogueEntry(uint id) {
    AppInfoPack pack;
    pack.id = id;
    pack.name = QStringLiteral("addon%1").arg(id);
    pack.kind = 1;
    pack.recommendedVersion = 2;
    AppVersionInfo version;
    version.version = 2;
    version.md5 = kMd5;
    version.url = QStringLiteral("http://127.0.0.1:9/%1").arg(id);
    // Capping the version at the framework version in use keeps this version compatible, so it can
    // be chosen.
    version.maxFrameworkVersion = kFrameworkVersion;
    pack.versions = {version};
    return pack;
  }

  // Each call also switches again to the current sub-channel, which the verification test relies
  // on to trigger a second load.
  void request(const QList<AppInfoPack>& packs, const QMap<uint, SubChannelApps>& lists, const QList<uint>& global = {}) {
    PAddAppReq add;
    for (const AppInfoPack& pack : packs) add.catalogue.insert(pack.id, pack);
    add.subChannels = lists;
    add.globalIds = global;
    manager->addAddons(add);
  }

  // Being loaded is not enough: the test also waits until no unpack of that id is pending, so the
  // run step has settled.
  bool loadedSoon(uint id) {
    return ks_testing::WaitUntil([&] { return manager->isAddonLoaded(id) && !manager->isAddonUnzipping(id); });
  }

  TestFilter filter;
  ScriptRecorder recorder;
  LoadingHost host;
  std::unique_ptr<KsAddonManager> manager;
};

TEST_F(AddonLoadingTest, SwitchingAwayRemovesAddonsUnlessGlobal) {
  // Sub-channel 5 lists 40001 with tag 9, sub-channel 6 has an empty list, and 40002 is global.
  request({install(40001, recordingScript(40001)), install(40002, recordingScript(40002))},
          {{5, SubChannelApps {5, {40001}, 9}}, {6, SubChannelApps {6, {}, 0}}}, {40002});
  manager->on_switch_subChannel(5);
  // The switch only queues the unpack; the load follows asynchronously.
  EXPECT_TRUE(manager->isAddonUnzipping(40001));
  ASSERT_TRUE(loadedSoon(40001));
  ASSERT_TRUE(loadedSoon(40002));
  EXPECT_EQ(log.count(QStringLiteral("\taddon count:1")), 1);
  const std::vector<uint> expected {40001, 9, 1, 2};
  // The expected entry carries sub-channel 5's tag 9 and the installed version 2.
  EXPECT_NE(std::find(host.loaded.begin(), host.loaded.end(), expected), host.loaded.end());
  EXPECT_TRUE(recorder.values.contains(QStringLiteral("main 40001")));
  EXPECT_TRUE(recorder.values.contains(QStringLiteral("main 40002")));

  manager->on_switch_subChannel(6);
  // Only the add-on from the list is reported removed and unloaded; the global one keeps running.
  EXPECT_EQ(host.removed, std::vector<uint> {40001});
  EXPECT_TRUE(recorder.values.contains(QStringLiteral("unload 40001")));
  EXPECT_FALSE(manager->isAddonLoaded(40001));
  EXPECT_TRUE(manager->isAddonLoaded(40002));
  EXPECT_FALSE(recorder.values.contains(QStringLiteral("unload 40002")));
}

// The unpack task runs on, but its completion finds the add-on no longer wanted.
TEST_F(AddonLoadingTest, SwitchingAwayWhileUnpackingKeepsTheAddonFromRunning) {
  request({install(40013, recordingScript(40013))}, {{5, SubChannelApps {5, {40013}, 0}}, {6, SubChannelApps {6, {}, 0}}});
  manager->on_switch_subChannel(5);
  ASSERT_TRUE(manager->isAddonUnzipping(40013));
  // Switching away while the unpack is still queued clears the unzipping mark at once, before the
  // task completes.
  manager->on_switch_subChannel(6);
  EXPECT_FALSE(manager->isAddonUnzipping(40013));
  // Once the task's completion step has run, it must have found the add-on unwanted: there is no
  // load notification, no script and no run-buffer entry.
  ASSERT_TRUE(unpackTasksDone());
  EXPECT_FALSE(manager->isAddonLoaded(40013));
  EXPECT_TRUE(host.loaded.empty());
  EXPECT_TRUE(host.removed.empty());
  EXPECT_TRUE(recorder.values.isEmpty());
  EXPECT_TRUE(manager->findChildren<KsJsAddon*>().isEmpty());
  EXPECT_FALSE(manager->callAddon(40013));  // it never reached the run step
}

// The host takes running add-ons back through its lists, or the old way; an add-on it takes out
// of a list that is not the current sub-channel's keeps running.
TEST_F(AddonLoadingTest, RemovingARunningAddonStopsItAndItStaysGone) {
  // 40014 is in the lists of both 5 and 7, while 40015 and 40016 are global.
  request({install(40014, recordingScript(40014)), install(40015, recordingScript(40015)),
           install(40016, recordingScript(40016))},
          {{5, SubChannelApps {5, {40014}, 0}}, {7, SubChannelApps {7, {40014}, 0}}}, {40015, 40016});
  manager->on_switch_subChannel(5);
  for (const uint id : {40014u, 40015u, 40016u}) ASSERT_TRUE(loadedSoon(id)) << id;
  PDelAppReq otherList;
  otherList.subChannels = {SubChannelApps {7, {40014}, 0}};
  PDelAppReq currentList;
  currentList.subChannels = {SubChannelApps {5, {40014}, 0}};
  PDelAppReq globalList;
  globalList.globalIds = {40015};
  // The cases run in order on one manager, so each removal sees the state the earlier ones left.
  // gone says whether the add-on is expected to stop.
  const struct {
    const char* what;
    std::function<void()> remove;
    uint id;
    bool gone;
  } cases[] = {
      {"another sub-channel's list", [&] { manager->removeAddons(otherList); }, 40014, false},
      {"the current sub-channel's list", [&] { manager->removeAddons(currentList); }, 40014, true},
      {"the global list", [&] { manager->removeAddons(globalList); }, 40015, true},
      {"the old call", [&] { manager->unloadAddonOld(40016, QStringLiteral("addon40016"), true); }, 40016, true},
  };
  for (const auto& c : cases) {
    recorder.values.clear();
    host.removed.clear();
    // A QPointer lets the test see the add-on object deleted, which may happen after the removal
    // call returns.
    const QPointer<KsJsAddon> addon = manager->findChild<KsJsAddon*>(QString::number(c.id));
    ASSERT_TRUE(addon) << c.what;
    c.remove();
    EXPECT_EQ(manager->isAddonLoaded(c.id), !c.gone) << c.what;
    EXPECT_EQ(host.removed, c.gone ? std::vector<uint> {c.id} : std::vector<uint> {}) << c.what;
    EXPECT_EQ(recorder.values, c.gone ? QVariantList {QStringLiteral("unload %1").arg(c.id)} : QVariantList {}) << c.what;
    if (c.gone) {
      EXPECT_TRUE(ks_testing::WaitUntil([&] { return addon.isNull(); })) << c.what;
    }
  }

  // No list names them any more: a switch brings none of them back.
  recorder.values.clear();
  // Any unpack this switch queued comes before the witness task, so waiting on the witness covers
  // it.
  manager->on_switch_subChannel(5);
  ASSERT_TRUE(unpackTasksDone());
  for (const uint id : {40014u, 40015u, 40016u}) {
    EXPECT_FALSE(manager->isAddonLoaded(id)) << id;
    EXPECT_FALSE(manager->isAddonUnzipping(id)) << id;
  }
  EXPECT_TRUE(recorder.values.isEmpty());
  EXPECT_TRUE(manager->findChildren<KsJsAddon*>().isEmpty());
}

TEST_F(AddonLoadingTest, BuiltInAddonJoinsOnceAndSurvivesEverySwitch) {
  writeFile(KsAddonHelper::builtInFolder(20) + QStringLiteral("20"),
            makePackage(addonEntries(0, {qMakePair(QStringLiteral("main.js"), recordingScript(20))}), testKey(0).privatePem));
  // Two more folders without a package are created next to the built-in one; the joins below must
  // still produce exactly one add-on.
  QDir().mkpath(programPath + QStringLiteral("addons/.20"));
  QDir().mkpath(programPath + QStringLiteral("addons/21"));
  manager->onJoined();
  // Two joins before the add-on has loaded still give a single load notification.
  manager->onJoined();
  ASSERT_TRUE(loadedSoon(20));
  manager->onJoined();  // once it runs, a join finds it loaded
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return log.contains(QStringLiteral("[error addon loaded] addonId:20")); }));
  EXPECT_EQ(manager->findChildren<KsJsAddon*>().size(), 1);
  EXPECT_EQ(host.loaded, (std::vector<std::vector<uint>> {{20, 0, 0x20001, 0}}));
  request({install(40003, recordingScript(40003))}, {{5, SubChannelApps {5, {40003}, 0}}});
  manager->on_switch_subChannel(5);
  // Neither switch touches the built-in add-on; only an explicit removal by id unloads it.
  manager->on_switch_subChannel(6);
  EXPECT_TRUE(manager->isAddonLoaded(20));
  EXPECT_FALSE(recorder.values.contains(QStringLiteral("unload 20")));
  EXPECT_TRUE(manager->removeAddonById(20));
  EXPECT_TRUE(recorder.values.contains(QStringLiteral("unload 20")));
}

TEST_F(AddonLoadingTest, FilteredAddonRunsOnlyWhenTheHostCallsIt) {
  // With the answer 2, the switch logs the filter decision and skips the run step.
  filter.answers[40004] = 2;
  request({install(40004, recordingScript(40004))}, {}, {40004});
  manager->on_switch_subChannel(1);
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return log.contains(QStringLiteral("filter addon:40004")); }));
  EXPECT_FALSE(manager->isAddonLoaded(40004));
  EXPECT_TRUE(manager->callAddon(40004));  // the public call does not ask the filter
  EXPECT_TRUE(manager->isAddonLoaded(40004));
  EXPECT_EQ(recorder.values, QVariantList {QStringLiteral("main 40004")});
  // A second call finds the add-on already loaded and logs the error instead of running main
  // again.
  EXPECT_TRUE(manager->callAddon(40004));
  EXPECT_TRUE(log.contains(QStringLiteral("[error addon loaded] addonId:40004")));
  EXPECT_TRUE(manager->stopAddon(40004));
  EXPECT_TRUE(manager->startAddon(40004));
  // stopAddon runs unload and startAddon runs main again, giving main, unload, main in order.
  EXPECT_EQ(recorder.values, (QVariantList {QStringLiteral("main 40004"), QStringLiteral("unload 40004"), QStringLiteral("main 40004")}));
}

TEST_F(AddonLoadingTest, PackageThatFailsVerificationIsUnpackedAgainOnTheNextLoad) {
  const AppInfoPack pack = install(40005, recordingScript(40005), 2);  // key 2 is not configured
  request({pack}, {}, {40005});
  manager->on_switch_subChannel(1);
  // Waits until the unpack attempt has ended; verification fails, so nothing loads.
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return !manager->isAddonUnzipping(40005); }));
  EXPECT_EQ(log.count(QStringLiteral("verify addon ")), 1);
  request({}, {});  // a request switches to the current sub-channel again
  // The failed package is checked again on the next load, so a second verify line appears.
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return log.count(QStringLiteral("verify addon ")) == 2; }));
  EXPECT_FALSE(manager->isAddonLoaded(40005));
}

TEST_F(AddonLoadingTest, CallsAndRemovalsOfUnknownAddonsAreRefused) {
  EXPECT_FALSE(manager->removeAddonById(40006));
  EXPECT_TRUE(log.contains(QStringLiteral("[Remove addon] not exist addons id:40006")));
  EXPECT_FALSE(manager->callAddon(40006));
  EXPECT_TRUE(log.contains(QStringLiteral("[error addon not exist runbuffer] addonId:40006")));
  const QString folder = KsAddonHelper::versionFolder(40006, 2);
  // The long form of callAddon looks up the catalogue first and, finding no entry, logs 'not exist
  // app info'.
  EXPECT_FALSE(manager->callAddon(1, QStringLiteral("40006"), 2, QStringLiteral("n"), folder, false));
  EXPECT_TRUE(log.contains(QStringLiteral("[error addon not exist app info] addonId:40006")));
  // The catalogue entry now exists, but only in sub-channel 7's list, which was never switched to,
  // so the call is refused as not needed.
  request({install(40006, recordingScript(40006))}, {{7, SubChannelApps {7, {40006}, 0}}});
  EXPECT_FALSE(manager->callAddon(1, QStringLiteral("40006"), 2, QStringLiteral("n"), folder, false));
  EXPECT_TRUE(log.contains(QStringLiteral("[error addon not need load] addonId:40006")));
  EXPECT_FALSE(manager->startAddon(40006));
  EXPECT_FALSE(manager->stopAddon(40006));
  EXPECT_TRUE(host.loaded.empty());
}

TEST_F(AddonLoadingTest, LanguageGateStopsTheRunStep) {
  // With a non-Chinese language, an add-on on the channel blacklist is unpacked but stopped at the
  // run step.
  KsI18n::setVeyoLangName(QStringLiteral("en-US"));
  KsI18n::setChannelAddonBlackList(QStringLiteral("40007"));
  request({install(40007, recordingScript(40007))}, {}, {40007});
  manager->on_switch_subChannel(1);
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return log.contains(QStringLiteral("run failure for lang,addonId:40007")); }));
  EXPECT_FALSE(manager->isAddonLoaded(40007));
  EXPECT_FALSE(manager->callAddon(40007));  // never entered the run buffer
}

TEST_F(AddonLoadingTest, CloseStopsEveryAddonWithoutNotifying) {
  request({install(40008, recordingScript(40008))}, {}, {40008});
  manager->on_switch_subChannel(1);
  ASSERT_TRUE(loadedSoon(40008));
  const QPointer<KsJsAddon> addon = manager->findChild<KsJsAddon*>(QStringLiteral("40008"));
  // close deletes the add-on object synchronously, unlike the removals above that needed a wait.
  // It still runs unload but sends no removed notification.
  manager->close();
  EXPECT_TRUE(addon.isNull());
  EXPECT_FALSE(manager->isAddonLoaded(40008));
  EXPECT_TRUE(recorder.values.contains(QStringLiteral("unload 40008")));
  EXPECT_TRUE(host.removed.empty());
  EXPECT_FALSE(manager->callAddon(40008));  // the run buffer is empty too
}

TEST_F(AddonLoadingTest, EachVersionIsDownloadedAtMostThreeTimes) {
  // Nothing is installed for this entry, so each switch tries to download it.
  request({catalogueEntry(40009)}, {}, {40009});
  // Four rounds produce only three download starts; on the fourth switch the manager logs a load
  // failure instead of starting another.
  for (int round = 0; round < 4; ++round) {
    manager->on_switch_subChannel(1);
    // The download fails; the next switch may try again.
    if (host.startedTasks.size() > static_cast<size_t>(round)) {
      // The slot is invoked by name on the manager's own thread, so it runs synchronously before
      // the next switch.
      QMetaObject::invokeMethod(manager.get(), "on_download_errored", Q_ARG(UPDATE_TASK_STAGE, UPDATE_TASK_STAGE_DOWNLOADING),
                                Q_ARG(UPDATE_TASK_ERROR, UPDATE_TASK_ERROR_NETWORK), Q_ARG(TASKID, host.startedTasks.back()));
    }
  }
  EXPECT_EQ(host.startedDownloads, (std::vector<uint> {40009, 40009, 40009}));
  EXPECT_TRUE(log.contains(QStringLiteral("[Load] failure addonId:40009")));
}

TEST_F(AddonLoadingTest, ScriptThatSwitchesItsOwnAddonAwayIsStoppedSafely) {
  const QByteArray script =
      "function main() { Recorder.record('main'); Recorder.poke(); Recorder.record('after the switch'); }\n"
      "function unload() { Recorder.record('unload'); }\n";
  request({install(40010, script)}, {{5, SubChannelApps {5, {40010}, 0}}, {6, SubChannelApps {6, {40011}, 0}}});
  // poke switches to sub-channel 6 from inside main while the script is still running.
  recorder.onPoke = [this] { manager->on_switch_subChannel(6); };
  manager->on_switch_subChannel(5);
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return !host.removed.empty(); }));
  const QPointer<KsJsAddon> addon = manager->findChild<KsJsAddon*>(QStringLiteral("40010"));
  EXPECT_EQ(host.removed, std::vector<uint> {40010});
  EXPECT_FALSE(manager->isAddonLoaded(40010));
  // 'after the switch' is never recorded: main stops at poke, and then unload runs.
  EXPECT_EQ(recorder.values, (QVariantList {QStringLiteral("main"), QStringLiteral("unload")}));
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return addon.isNull(); }));
  EXPECT_FALSE(log.contains(QStringLiteral("[Script exception]")));
}

TEST_F(AddonLoadingTest, AddonRemovedByTheHostOnItsLoadNotificationNeverStarts) {
  request({install(40012, recordingScript(40012))}, {}, {40012});
  // The host removes the add-on from inside its own load notification.
  host.onLoaded = [this](uint id) { manager->removeAddonById(id); };
  manager->on_switch_subChannel(1);
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return !host.removed.empty(); }));
  // Only unload is recorded: main never ran, yet unload was still called.
  EXPECT_EQ(recorder.values, QVariantList {QStringLiteral("unload 40012")});
  EXPECT_FALSE(manager->isAddonLoaded(40012));
}

}  // namespace
