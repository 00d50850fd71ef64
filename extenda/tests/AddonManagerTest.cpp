/*
 * Tests KsAddonManager's bookkeeping without running any scripts. It covers choosing a version
 * from catalogue entries and installed mark files, mark-file and folder paths, download tasks and
 * the host notifications about them, the language gate, and how add and remove requests merge
 * sub-channel lists, global ids and catalogue entries. HostReceiver records the download-started
 * and downloads-canceled notifications, and tests check them together with the fixture log.
 * Download task callbacks are fed back by invoking the manager's slots by name with a task id
 * taken from a started notification.
 */
#include "addonmanager/KsAddonManager.h"
#include "addonmanager/KSUpdateTaskQTWarper.h"
#include "support/HostFixture.h"
#include "uiforge/KSXmlDocument.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

using namespace extenda_test;

namespace {

// Used where a test needs one fixed, valid digest in both the mark file and the catalogue.
const QString kMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");

AppVersionInfo versionOf(uint version, uint minFramework, uint maxFramework, QString md5 = QString()) {
  AppVersionInfo info;
  info.version = version;
  info.minFrameworkVersion = minFramework;
  info.maxFrameworkVersion = maxFramework;
  // Without an md5, each version gets a distinct 32-character digest: the number right-aligned in
  // width 32 and padded with 'a', so version 3 gives thirty-one 'a's followed by '3'. The result
  // is all hex and passes the digest check.
  info.md5 = md5.isEmpty() ? QStringLiteral("%1").arg(version, 32, 10, QLatin1Char('a')) : md5;
  info.url = QStringLiteral("http://127.0.0.1:9/%1").arg(version);
  return info;
}

AppInfoPack packOf(uint id, uint recommended, QList<AppVersionInfo> versions) {
  AppInfoPack pack;
  pack.id = id;
  pack.name = QStringLiteral("addon%1").arg(id);
  pack.recommendedVersion = recommended;
  pack.kind = 1;
  pack.versions = std::move(versions);
  return pack;
}

// Records the host-facing notifications.
struct HostReceiver : sigslot::has_slots {
  struct Started {
    uint id;
    uint version;
    QObject* task;
    bool delay;
  };
  std::vector<Started> started;
  std::vector<QList<uint>> canceled;
  // Only the fields the tests compare are kept; the name and url arguments are dropped.
  void onStarted(uint id, const QString&, uint version, const QString&, QObject* task, bool delay) {
    started.push_back({id, version, task, delay});
  }
  void onCanceled(const QList<uint>& ids) { canceled.push_back(ids); }
};

class AddonManagerTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    manager = std::make_unique<KsAddonManager>(nullptr, comptr<IChannel>(), nullptr);
    manager->addonDownloadStarted().connect(&receiver, &HostReceiver::onStarted);
    manager->addonDownloadsCanceled().connect(&receiver, &HostReceiver::onCanceled);
  }
  void TearDown() override {
    manager.reset();
    HostFixture::TearDown();
  }

  // Each addAddons call also switches again to the current sub-channel.
  void addPack(const AppInfoPack& pack, QList<uint> global = {}) {
    PAddAppReq request;
    request.catalogue.insert(pack.id, pack);
    request.globalIds = std::move(global);
    manager->addAddons(request);
  }

  HostReceiver receiver;
  std::unique_ptr<KsAddonManager> manager;
};

// The installed versions get a mark file before the entry is added. expected is both what
// suitableVersion returns and what the manager stores as chosenVersion.
struct VersionCase {
  const char* name;
  QList<AppVersionInfo> versions;
  uint recommended;
  QList<uint> installed;
  uint expected;
};

TEST_F(AddonManagerTest, SuitableVersionFollowsEveryChoiceRule) {
  // From the expected answers, the framework in use accepts version 5's range of 10100 to 10200
  // but not ranges starting at 10200, such as version 7's.
  const QList<AppVersionInfo> threeFiveSeven {versionOf(3, 0, 10100), versionOf(5, 10100, 10200), versionOf(7, 10200, 10300)};
  const QList<AppVersionInfo> fourToSixAndOthers {versionOf(1, 0, 10000), versionOf(2, 0, 10000), versionOf(4, 0, 20000),
                                                  versionOf(5, 0, 20000), versionOf(6, 0, 20000), versionOf(8, 10200, 10300),
                                                  versionOf(9, 10200, 10300)};
  const std::vector<VersionCase> cases {
      {"recommended and compatible", threeFiveSeven, 5, {}, 5},
      {"recommended incompatible, newest compatible", threeFiveSeven, 7, {}, 5},
      {"overlapping installed versions give the newest installed compatible", fourToSixAndOthers, 0, {5, 9}, 5},
      {"installed versions all older give the newest compatible", fourToSixAndOthers, 0, {1, 2}, 6},
      {"installed versions all newer give the newest compatible", fourToSixAndOthers, 0, {8, 9}, 6},
      {"recommended installed but incompatible is never chosen", fourToSixAndOthers, 9, {9, 4}, 4},
      {"installed compatible but overlapping incompatible", {versionOf(4, 0, 20000), versionOf(5, 10200, 10300), versionOf(6, 0, 20000)}, 0, {5}, 6},
      {"nothing compatible", {versionOf(7, 10200, 10300)}, 7, {7}, KsAddonManager::kNoVersion},
      {"recommended chosen even when another is installed", threeFiveSeven, 5, {3}, 5},
  };
  // Each case gets a fresh id, so entries and mark files from earlier cases do not mix in.
  uint id = 40000;
  for (const VersionCase& c : cases) {
    ++id;
    for (uint v : c.installed) {
      for (const AppVersionInfo& info : c.versions) {
        // Only versions present in the case's list get a mark file, written with that version's
        // digest.
        if (info.version == v) markInstalled(id, v, info.md5);
      }
    }
    const AppInfoPack pack = packOf(id, c.recommended, c.versions);
    addPack(pack);
    EXPECT_EQ(manager->suitableVersion(pack), c.expected) << c.name;
    // The answer is also stored on the manager's own copy of the entry.
    EXPECT_EQ(manager->appInfoPack(id).chosenVersion, c.expected) << c.name;
  }
}

TEST_F(AddonManagerTest, CalcBestVersionWithoutCompatibleVersionFails) {
  QList<uint> local {1, 2};
  QList<uint> compatible;
  uint out = 0;
  // Local versions alone are not enough: with an empty compatible list the call fails and sets out
  // to kNoVersion.
  EXPECT_FALSE(KsAddonManager::calcBestVersion2Use(local, compatible, out));
  EXPECT_EQ(out, KsAddonManager::kNoVersion);
}

TEST_F(AddonManagerTest, ChosenVersionIsRememberedUntilTheEntryComesAgain) {
  AppInfoPack pack = packOf(40100, 7, {versionOf(7, 10200, 10300)});
  addPack(pack);
  EXPECT_EQ(manager->suitableVersion(manager->appInfoPack(40100)), KsAddonManager::kNoVersion);
  // The remembered value is returned without looking at the versions again.
  AppInfoPack remembered = manager->appInfoPack(40100);
  remembered.versions = {versionOf(7, 0, 20000)};
  // The first answer, kNoVersion, is kept in the stored entry, so passing a copy whose version is
  // now compatible still returns it.
  EXPECT_EQ(manager->suitableVersion(remembered), KsAddonManager::kNoVersion);
  pack.versions = {versionOf(7, 0, 20000)};
  // Adding the entry again clears the remembered choice, and version 7, now compatible, is chosen.
  addPack(pack);
  EXPECT_EQ(manager->suitableVersion(manager->appInfoPack(40100)), 7u);
}

TEST_F(AddonManagerTest, InstalledTestLooksForTheMarkFileOfThatVersion) {
  const AppInfoPack pack = packOf(40200, 3, {versionOf(3, 0, 20000, kMd5), versionOf(4, 0, 20000)});
  // No mark file exists yet for version 3.
  EXPECT_FALSE(manager->isInstanllFolderOk(pack, 3));
  markInstalled(40200, 3, kMd5);
  EXPECT_TRUE(manager->isInstanllFolderOk(pack, 3));
  // Version 4 has a different digest and no mark file.
  EXPECT_FALSE(manager->isInstanllFolderOk(pack, 4));
  EXPECT_FALSE(manager->isInstanllFolderOk(pack, 5));  // no such version
  // The mark file is named '~' followed by the digest and sits in the 'v3' folder of the add-on
  // under the add-ons root.
  EXPECT_TRUE(QFileInfo(KsAddonHelper::addonsRoot() + QStringLiteral("40200/v3/~") + kMd5).isFile());
}

TEST_F(AddonManagerTest, DigestThatIsNoHexTextIsRefusedBeforeAnyPath) {
  const QString escape = QStringLiteral("../../../../outside");
  // A file is placed where the escaping digest would point, so a lookup that built a path from
  // that digest would find it; the test expects false.
  writeFile(KsAddonHelper::versionFolder(40300, 1) + QStringLiteral("~") + escape, QByteArray());
  // The digests tried are a path that climbs out of the folder, one that is too short, 32
  // characters ending in the non-hex 'g', and an empty one.
  for (const QString& md5 : {escape, QStringLiteral("0123"), QStringLiteral("0123456789abcdef0123456789abcdeg"), QString()}) {
    log.clear();
    EXPECT_FALSE(manager->isMarkFileExist(40300, 1, md5)) << md5.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("md5 is not 32 hexadecimal digits"))) << md5.toStdString();
    // downloadAddon refuses the same digests, so no task ever starts.
    manager->downloadAddon(40300, 1, QStringLiteral("http://127.0.0.1:9/x"), md5, QStringLiteral("n"), false);
  }
  EXPECT_TRUE(receiver.started.empty());
  EXPECT_FALSE(manager->isAddonBeenDownloading(40300, 1));
}

TEST_F(AddonManagerTest, WithoutAddonsRootNothingIsDownloadedOrFound) {
  // With no service root, addonsRoot is empty. Lookups and downloads then stop with 'no add-ons
  // folder' instead of falling back to a relative folder such as '40400'.
  KsServiceRoot::set(nullptr);
  EXPECT_TRUE(KsAddonHelper::addonsRoot().isEmpty());
  EXPECT_FALSE(manager->isMarkFileExist(40400, 1, kMd5));
  manager->downloadAddon(40400, 1, QStringLiteral("http://127.0.0.1:9/x"), kMd5, QStringLiteral("n"), false);
  EXPECT_TRUE(receiver.started.empty());
  EXPECT_TRUE(log.contains(QStringLiteral("no add-ons folder")));
  EXPECT_TRUE(QDir(QStringLiteral("40400")).exists() == false);
}

TEST_F(AddonManagerTest, FoldersFollowTheHostAndTheDataHome) {
  const QString root = QString::fromStdString(home.dataHome().string()) + QStringLiteral("/kestrin/veyo/addonsex/");
  EXPECT_EQ(KsAddonHelper::addonsRoot(), root);
  EXPECT_EQ(KsAddonHelper::versionFolder(20001, 3), root + QStringLiteral("20001/v3/"));
  EXPECT_EQ(KsAddonHelper::namedFolder(QStringLiteral("profiling")), root + QStringLiteral("profiling/"));
  EXPECT_EQ(KsAddonHelper::builtInFolder(20), programPath + QStringLiteral("addons/20/"));
  // A service root without the common service also gives empty folders, built-in folders included.
  comptr<TestServiceRoot> withoutCommonService(new TestServiceRoot);
  KsServiceRoot::set(withoutCommonService.get());
  EXPECT_TRUE(KsAddonHelper::addonsRoot().isEmpty());
  EXPECT_TRUE(KsAddonHelper::versionFolder(20001, 3).isEmpty());
  EXPECT_TRUE(KsAddonHelper::builtInFolder(20).isEmpty());
}

TEST_F(AddonManagerTest, VersionMatchReadsTheTocVersion) {
  KSXmlDocument toc;
  // The spaces around the number are ignored, so 3 matches.
  ASSERT_TRUE(toc.loadFromString(QByteArray("<xmltoc><toc><version> 3 </version></toc></xmltoc>")));
  EXPECT_TRUE(KsAddonManager::isVersionMatch(3, toc));
  EXPECT_FALSE(KsAddonManager::isVersionMatch(4, toc));
  KSXmlDocument noVersion;
  ASSERT_TRUE(noVersion.loadFromString(QByteArray("<xmltoc><toc/></xmltoc>")));
  // A missing or non-numeric version matches nothing, not even 0.
  EXPECT_FALSE(KsAddonManager::isVersionMatch(0, noVersion));
  KSXmlDocument text;
  ASSERT_TRUE(text.loadFromString(QByteArray("<xmltoc><toc><version>three</version></toc></xmltoc>")));
  EXPECT_FALSE(KsAddonManager::isVersionMatch(0, text));
}

TEST_F(AddonManagerTest, DownloadPreparesTaskAndHandsItToTheHost) {
  const QString url = QStringLiteral("http://127.0.0.1:9/pkg");
  manager->downloadAddon(40500, 2, url, kMd5, QStringLiteral("n"), false);
  ASSERT_EQ(receiver.started.size(), 1u);
  EXPECT_EQ(receiver.started[0].id, 40500u);
  EXPECT_FALSE(receiver.started[0].delay);
  auto* task = qobject_cast<KSUpdateTaskQTWarper*>(receiver.started[0].task);
  ASSERT_NE(task, nullptr);
  EXPECT_GT(task->taskId(), 10000u);
  EXPECT_EQ(task->downloadParams().kind, 2);
  EXPECT_EQ(task->downloadParams().checkKind, 2);
  EXPECT_EQ(task->downloadParams().md5, kMd5.toStdString());
  EXPECT_EQ(task->installParams().kind, 33);
  const QString folder = KsAddonHelper::versionFolder(40500, 2);
  EXPECT_EQ(QString::fromStdU16String(task->installParams().path), folder);
  EXPECT_TRUE(QString::fromStdU16String(task->installParams().commands).startsWith(QStringLiteral("PRECOPY|")));
  // The install commands end with a runtime folder inside the same version folder the task
  // installs into.
  EXPECT_TRUE(QString::fromStdU16String(task->installParams().commands).endsWith(folder + QStringLiteral("Microsoft.VC90.CRT/|")));
  EXPECT_TRUE(manager->isAddonBeenDownloading(40500, 2));
  EXPECT_TRUE(log.contains(QStringLiteral("[Download] addonId:40500 version:2 url:") + url + QStringLiteral(" md5") + kMd5 +
                           QStringLiteral(" name:n delayDownload:false")));

  // A second request for the same id and version while it is downloading is refused and logged; a
  // different version starts its own task.
  manager->downloadAddon(40500, 2, url, kMd5, QStringLiteral("n"), false);
  EXPECT_EQ(receiver.started.size(), 1u);
  EXPECT_TRUE(log.contains(QStringLiteral("[Download] addonId:40500 start download failed")));
  manager->downloadAddon(40500, 3, url, kMd5, QStringLiteral("n"), false);
  EXPECT_EQ(receiver.started.size(), 2u);
}

TEST_F(AddonManagerTest, SomeAddonsAreAlwaysDownloadedLater) {
  // 20015 is delayed even though the call asks for no delay, while 20021 is not.
  manager->downloadAddon(20015, 1, QStringLiteral("http://127.0.0.1:9/a"), kMd5, QStringLiteral("n"), false);
  manager->downloadAddon(20021, 1, QStringLiteral("http://127.0.0.1:9/b"), kMd5, QStringLiteral("n"), false);
  ASSERT_EQ(receiver.started.size(), 2u);
  EXPECT_TRUE(receiver.started[0].delay);
  EXPECT_FALSE(receiver.started[1].delay);
}

struct GateCase {
  const char* lang;
  const char* black;
  const char* white;
  uint id;
  bool passes;
};

TEST_F(AddonManagerTest, LanguageGateUsesTheListsOutsideChinese) {
  // Outside zh-CN, an id on the blacklist fails, a non-empty whitelist admits only its own ids
  // (empty items between commas are skipped), and empty lists admit everything. zh-CN ignores both
  // lists.
  const std::vector<GateCase> cases {
      {"en-US", "20001", "", 20001, false},
      {"en-US", "19999,20001", "", 20002, true},
      {"en-US", "", "20002", 20001, false},
      {"en-US", "", "20002", 20002, true},
      {"en-US", "", ",,20002,", 20002, true},
      {"en-US", "", "", 20003, true},
      {"zh-CN", "20001", "20002", 20001, true},
  };
  for (const GateCase& c : cases) {
    KsI18n::setVeyoLangName(QString::fromLatin1(c.lang));
    KsI18n::setChannelAddonBlackList(QString::fromLatin1(c.black));
    KsI18n::setChannelAddonWhiteList(QString::fromLatin1(c.white));
    receiver.started.clear();
    log.clear();
    manager->downloadAddon(c.id, 1, QStringLiteral("http://127.0.0.1:9/g"), kMd5, QStringLiteral("n"), false);
    EXPECT_EQ(receiver.started.size(), c.passes ? 1u : 0u) << c.lang << " " << c.black << " " << c.white << " " << c.id;
    EXPECT_EQ(log.contains(QStringLiteral("run failure for lang,addonId:%1").arg(c.id)), !c.passes);
    // Closing between cases ends any download, so an id repeated in a later case is not refused as
    // already downloading.
    manager->close();
  }
}

TEST_F(AddonManagerTest, RequestsMergeListsCatalogueAndGlobals) {
  // Each pair gives a child and its parent: 5 under 4, 4 under 3 and 3 under 2.
  channel->m_parents = {{5, 4}, {4, 3}, {3, 2}};
  PAddAppReq first;
  first.subChannels.insert(5, SubChannelApps {5, {101, 102}, 7});
  first.subChannels.insert(3, SubChannelApps {3, {103}, 0});
  first.subChannels.insert(2, SubChannelApps {2, {104}, 0});
  first.globalIds = {201};
  AppInfoPack pack = packOf(101, 1, {});
  pack.expandInfo = QStringLiteral("first");
  first.catalogue.insert(101, pack);
  manager->addAddons(first);

  PAddAppReq second;
  second.subChannels.insert(5, SubChannelApps {5, {102, 105}, 9});
  second.globalIds = {201, 202};
  pack.expandInfo = QStringLiteral("second");
  second.catalogue.insert(101, pack);
  manager->addAddons(second);

  // The second request adds to sub-channel 5's list, so 101 and 102 from the first stay, 105
  // joins, and 102 is not duplicated.
  QList<uint> own = manager->_getSidApps(5, false);
  std::sort(own.begin(), own.end());
  EXPECT_EQ(own, (QList<uint> {101, 102, 105}));
  QList<uint> withParents = manager->_getSidApps(5, true);
  std::sort(withParents.begin(), withParents.end());
  // From 5, the parents 4 and 3 are included, so 3's 103 appears, while 2's 104 lies a third level
  // up.
  EXPECT_EQ(withParents, (QList<uint> {101, 102, 103, 105}));  // two levels up only
  // The later catalogue entry for 101 replaces the earlier one.
  EXPECT_EQ(manager->addonExpandInfo(101), QStringLiteral("second"));
  EXPECT_EQ(manager->addonExpandInfo(999), QString());
  EXPECT_TRUE(manager->isAdddonNeedLoad(202));
  EXPECT_FALSE(manager->isAdddonNeedLoad(101));  // no sub-channel yet
  // Before any switch there is no current sub-channel, so the requests do not switch.
  EXPECT_FALSE(log.contains(QStringLiteral("[Switch Sub channel]")));

  manager->on_switch_subChannel(5);
  EXPECT_TRUE(manager->isAdddonNeedLoad(103));
  EXPECT_FALSE(manager->isAdddonNeedLoad(104));
  manager->addAddons(PAddAppReq());  // a request switches to the current sub-channel again
  EXPECT_EQ(log.count(QStringLiteral("[Switch Sub channel]: 5")), 2);
}

TEST_F(AddonManagerTest, OldStyleLoadBecomesAGlobalCatalogueEntry) {
  AddonInfo info;
  info.id = 40600;
  info.recommendedVersion = 2;
  info.name = QStringLiteral("old");
  info.text2 = QStringLiteral("second text");
  info.versions = {AddonVersionItem {2, 0, 20000, kMd5, QStringLiteral("http://127.0.0.1:9/o")}};
  EXPECT_TRUE(manager->loadAddonOld(info));
  EXPECT_TRUE(log.contains(QStringLiteral("[Add old] addonId:40600,recommendedVersion2")));
  const AppInfoPack pack = manager->appInfoPack(40600);
  // The old-style information becomes a catalogue entry that keeps its second text and its
  // version's digest, and its id is added to the global list.
  EXPECT_EQ(pack.typeWord(), 1u);
  EXPECT_EQ(pack.text2, QStringLiteral("second text"));
  ASSERT_EQ(pack.versions.size(), 1);
  EXPECT_EQ(pack.versions[0].md5, kMd5);
  EXPECT_TRUE(manager->isAdddonNeedLoad(40600));
  EXPECT_EQ(manager->suitableVersion(pack), 2u);
  // Unloading the old way also takes the id off the global list.
  manager->unloadAddonOld(40600, QStringLiteral("old"), false);
  EXPECT_FALSE(manager->isAdddonNeedLoad(40600));
}

TEST_F(AddonManagerTest, RemovalShrinksListsAndCancelsDownloadsNoLongerNeeded) {
  PAddAppReq request;
  request.subChannels.insert(5, SubChannelApps {5, {101, 102}, 0});
  request.globalIds = {201};
  manager->addAddons(request);
  manager->on_switch_subChannel(5);
  manager->downloadAddon(101, 1, QStringLiteral("http://127.0.0.1:9/1"), kMd5, QStringLiteral("a"), false);
  manager->downloadAddon(102, 1, QStringLiteral("http://127.0.0.1:9/2"), kMd5, QStringLiteral("b"), false);
  manager->downloadAddon(201, 1, QStringLiteral("http://127.0.0.1:9/3"), kMd5, QStringLiteral("c"), false);

  PDelAppReq removal;
  // 101 is listed twice. The first removal succeeds and cancels its download, and the duplicate
  // finds it gone and logs 'not exist'.
  removal.subChannels = {SubChannelApps {5, {101, 101}, 0}};
  manager->removeAddons(removal);
  ASSERT_EQ(receiver.canceled.size(), 1u);
  EXPECT_EQ(receiver.canceled[0], (QList<uint> {101}));
  EXPECT_FALSE(manager->isAddonBeenDownloading(101, 1));
  // 102 is still in sub-channel 5's list, so its download continues.
  EXPECT_TRUE(manager->isAddonBeenDownloading(102, 1));
  EXPECT_TRUE(log.contains(QStringLiteral("[Remove addon] not exist addons id:101")));

  PDelAppReq rest;
  rest.subChannels = {SubChannelApps {5, {102}, 0}};
  // 999 was never global and is ignored. 102 and 201 are canceled together in one notification
  // whose order is not fixed, hence the sort.
  rest.globalIds = {201, 999};
  manager->removeAddons(rest);
  EXPECT_TRUE(manager->_getSidApps(5, false).isEmpty());
  EXPECT_FALSE(manager->isAdddonNeedLoad(201));
  ASSERT_EQ(receiver.canceled.size(), 2u);
  QList<uint> canceled = receiver.canceled[1];
  std::sort(canceled.begin(), canceled.end());
  EXPECT_EQ(canceled, (QList<uint> {102, 201}));
  EXPECT_FALSE(manager->isAddonBeenDownloading(201, 1));
}

TEST_F(AddonManagerTest, SwitchCancelsDownloadsOfOtherSubChannels) {
  PAddAppReq request;
  request.subChannels.insert(5, SubChannelApps {5, {101}, 0});
  request.subChannels.insert(6, SubChannelApps {6, {102}, 0});
  request.catalogue.insert(101, packOf(101, 1, {}));
  manager->addAddons(request);
  manager->on_switch_subChannel(5);
  manager->downloadAddon(101, 1, QStringLiteral("http://127.0.0.1:9/1"), kMd5, QStringLiteral("a"), false);
  // Sub-channel 6 lists only 102, so 101 is no longer needed and its download is canceled on the
  // switch.
  manager->on_switch_subChannel(6);
  ASSERT_EQ(receiver.canceled.size(), 1u);
  EXPECT_EQ(receiver.canceled[0], (QList<uint> {101}));
  EXPECT_FALSE(manager->isAddonBeenDownloading(101, 1));
}

TEST_F(AddonManagerTest, SwitchWithEmptyListsStopsEarly) {
  // The current sub-channel is recorded even though there is nothing to load, and the switch
  // returns before counting add-ons.
  manager->on_switch_subChannel(3);
  EXPECT_EQ(manager->currentSubChannel(), 3u);
  EXPECT_TRUE(log.contains(QStringLiteral("\taddon list empty")));
  EXPECT_FALSE(log.contains(QStringLiteral("\taddon count:")));
}

TEST_F(AddonManagerTest, OnlyTheFinishedStageEndsADownload) {
  manager->downloadAddon(40700, 1, QStringLiteral("http://127.0.0.1:9/1"), kMd5, QStringLiteral("a"), false);
  ASSERT_EQ(receiver.started.size(), 1u);
  const TASKID id = qobject_cast<KSUpdateTaskQTWarper*>(receiver.started[0].task)->taskId();
  // The DOWNLOADED stage leaves the task in progress.
  QMetaObject::invokeMethod(manager.get(), "on_download_completed", Q_ARG(UPDATE_TASK_STAGE, UPDATE_TASK_STAGE_DOWNLOADED),
                            Q_ARG(TASKID, id));
  EXPECT_TRUE(manager->isAddonBeenDownloading(40700, 1));
  // FINISHED with an unknown task id only logs, with the stage written as a number.
  QMetaObject::invokeMethod(manager.get(), "on_download_completed", Q_ARG(UPDATE_TASK_STAGE, UPDATE_TASK_STAGE_FINISHED),
                            Q_ARG(TASKID, id + 1000));
  EXPECT_TRUE(log.contains(QStringLiteral("[Download] not find addon stage:4 id:%1").arg(id + 1000)));
  // FINISHED for the real task id ends the download.
  QMetaObject::invokeMethod(manager.get(), "on_download_completed", Q_ARG(UPDATE_TASK_STAGE, UPDATE_TASK_STAGE_FINISHED),
                            Q_ARG(TASKID, id));
  EXPECT_FALSE(manager->isAddonBeenDownloading(40700, 1));
}

}  // namespace
