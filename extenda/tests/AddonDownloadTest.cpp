/*
 * Runs add-on downloads through KsAddonManager against a loopback HTTP server and checks the
 * outcome. A good archive is installed, marked and loaded, while a wrong md5, an archive with
 * escaping entry names, a non-HTTP url and a missing file each end with one specific error code.
 * Every test gets a fresh server and manager, and the manager's download-start notification goes
 * to a TaskStartingHost whose errors list holds the codes the tests compare. downloadEnded polls
 * until the manager no longer lists the version as downloading, so assertions run only after a
 * task has finished.
 */
#include "addonmanager/KSUpdateTaskQTWarper.h"
#include "addonmanager/KsAddonManager.h"
#include "addonmanager/KsAddonMemCache.h"
#include "ksutility/KsCrypto.h"
#include "support/HostFixture.h"
#include "support/TaskStartingHost.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/WaitUntil.h"

#include <QDir>
#include <QFileInfo>

using namespace extenda_test;

namespace {

class AddonDownloadTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    server = std::make_unique<ks_testing::LoopbackHttpServer>();
    manager = std::make_unique<KsAddonManager>(nullptr, comptr<IChannel>(), nullptr);
    manager->addonDownloadStarted().connect(&host, &TaskStartingHost::onStarted);
  }
  void TearDown() override {
    manager.reset();
    HostFixture::TearDown();
  }

  // What a download serves: a 7z archive that holds the add-on's package file.
  static QByteArray downloadArchive(uint id, const KsUtility::zip::MemoryEntries& extra = {}) {
    // The archive entry is named by the add-on id and holds a package signed with test key 0;
    // extra entries let a test add names of its own.
    KsUtility::zip::MemoryEntries entries {qMakePair(QString::number(id), makePackage(sampleEntries(), testKey(0).privatePem))};
    entries += extra;
    QByteArray archive;
    KsUtility::zip::Zip7zToMemory(entries, archive);
    return archive;
  }

  static QString md5Of(const QByteArray& bytes) { return QString::fromLatin1(KsUtility::crypto::md5(bytes).toHex()); }

  // A global add-on of the catalogue whose one version is served at the url.
  void addToCatalogue(uint id, uint version, const QString& url, const QString& md5) {
    PAddAppReq request;
    AppInfoPack pack;
    pack.id = id;
    // kind 1, with the id in globalIds, makes this a global add-on.
    pack.kind = 1;
    pack.recommendedVersion = version;
    AppVersionInfo info;
    info.version = version;
    info.url = url;
    info.md5 = md5;
    info.maxFrameworkVersion = kFrameworkVersion;
    pack.versions = {info};
    request.catalogue.insert(id, pack);
    request.globalIds = {id};
    manager->addAddons(request);
  }

  bool downloadEnded(uint id, uint version) {
    // WaitUntil polls the condition and gives false when it never held while waiting.
    return ks_testing::WaitUntil([&] { return !manager->isAddonBeenDownloading(id, version); });
  }

  TaskStartingHost host;
  std::unique_ptr<KsAddonManager> manager;
  std::unique_ptr<ks_testing::LoopbackHttpServer> server;
  // The full url of a path on the loopback server.
  QString url(const char* path) const { return QString::fromStdString(server->baseUrl()) + path; }
};

TEST_F(AddonDownloadTest, CompletedDownloadInstallsThePackageAndLoadsAgain) {
  const QByteArray archive = downloadArchive(50001);
  server->serveFile("/50001/v2", archive.toStdString());
  const QString md5 = md5Of(archive);
  addToCatalogue(50001, 2, url("/50001/v2"), md5);
  manager->on_switch_subChannel(1);  // starts the download of the global add-on
  ASSERT_TRUE(downloadEnded(50001, 2));
  EXPECT_TRUE(host.errors.isEmpty());
  // Once installed, the add-on is unpacked and runs.
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return manager->isAddonLoaded(50001); }));
  const QString folder = KsAddonHelper::versionFolder(50001, 2);
  EXPECT_TRUE(manager->isMarkFileExist(50001, 2, md5));
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("50001")).isFile());
  EXPECT_TRUE(KsAddonMemCache::instance()->getAddonFile(folder, QStringLiteral("50001"), QStringLiteral("main.js"), false, nullptr));
  // One request: the archive is fetched once, with no second fetch after the install.
  EXPECT_EQ(server->requestCount(), 1);
  // The add-on folder then holds exactly the version folder v2, the package file named by the id,
  // and the mark file, which is "~" followed by the archive's md5.
  EXPECT_EQ(treeOf(KsAddonHelper::addonsRoot() + QStringLiteral("50001")),
            (QStringList {QStringLiteral("v2"), QStringLiteral("v2/50001"), QStringLiteral("v2/~") + md5}));
}

TEST_F(AddonDownloadTest, WrongDigestGivesTheErrorAndNoMarkFile) {
  const QByteArray archive = downloadArchive(50002);
  server->serveFile("/p", archive.toStdString());
  // Hashing the archive plus one byte gives a digest that cannot match the served bytes.
  const QString wrong = md5Of(archive + "x");
  manager->downloadAddon(50002, 1, url("/p"), wrong, QStringLiteral("a"), false);
  ASSERT_TRUE(downloadEnded(50002, 1));
  EXPECT_EQ(host.errors, QList<int> {UPDATE_TASK_ERROR_CHECK});
  EXPECT_FALSE(manager->isMarkFileExist(50002, 1, wrong));
  // A failed check leaves no version folder behind, and the add-on is neither unpacking nor
  // loaded.
  EXPECT_FALSE(QFileInfo::exists(KsAddonHelper::versionFolder(50002, 1)));
  EXPECT_FALSE(manager->isAddonUnzipping(50002));
  EXPECT_FALSE(manager->isAddonLoaded(50002));
  EXPECT_TRUE(log.contains(QStringLiteral("[Download] addonId:50002 stage:")));
}

TEST_F(AddonDownloadTest, TraversalArchiveWritesNothingOutsideItsFolder) {
  // Three escapes: upward from the target, upward through a subfolder, and an absolute path.
  for (const QString& evil : {QStringLiteral("../../escaped.txt"), QStringLiteral("a/../../escaped.txt"),
                              QStringLiteral("/tmp/escaped-extenda-test.txt")}) {
    SCOPED_TRACE(evil.toStdString());
    // The add-on folder exists before the snapshot, so any later change to the home tree can only
    // come from the archive.
    QDir().mkpath(KsAddonHelper::addonsRoot() + QStringLiteral("50003"));
    const QStringList before = treeOf(QString::fromStdString(home.path().string()));
    const QByteArray archive = downloadArchive(50003, {qMakePair(evil, QByteArray("out"))});
    server->serveFile("/evil", archive.toStdString());
    host.errors.clear();
    manager->downloadAddon(50003, 1, url("/evil"), md5Of(archive), QStringLiteral("a"), false);
    ASSERT_TRUE(downloadEnded(50003, 1));
    EXPECT_EQ(host.errors, QList<int> {UPDATE_TASK_ERROR_INSTALL});
    EXPECT_EQ(treeOf(QString::fromStdString(home.path().string())), before);
    // The absolute entry is checked directly, since it lies outside the home tree.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/escaped-extenda-test.txt")));
  }
}

TEST_F(AddonDownloadTest, OnlyHttpAndHttpsAreFetched) {
  // A real local copy of the archive, so the file url points at valid data and only its scheme is
  // refused.
  const QString source = QString::fromStdString(home.path().string()) + QStringLiteral("/local.7z");
  const QByteArray archive = downloadArchive(50004);
  writeFile(source, archive);
  for (const QString& url : {QStringLiteral("file://") + source, QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("data:,x")}) {
    host.errors.clear();
    manager->downloadAddon(50004, 1, url, md5Of(archive), QStringLiteral("a"), false);
    ASSERT_TRUE(downloadEnded(50004, 1)) << url.toStdString();
    EXPECT_EQ(host.errors, QList<int> {UPDATE_TASK_ERROR_PARAMS});
  }
  EXPECT_FALSE(QFileInfo::exists(KsAddonHelper::versionFolder(50004, 1)));
}

TEST_F(AddonDownloadTest, MissingFileOnTheServerIsANetworkError) {
  server->serveFile("/present", "x");  // the server now answers 404 for every other path
  // The md5 is any 32 hex digits; it is never compared because nothing is downloaded.
  manager->downloadAddon(50005, 1, url("/absent"), QStringLiteral("0123456789abcdef0123456789abcdef"),
                         QStringLiteral("a"), false);
  ASSERT_TRUE(downloadEnded(50005, 1));
  EXPECT_EQ(host.errors, QList<int> {UPDATE_TASK_ERROR_NETWORK});
  // One request shows that the failure is not retried.
  EXPECT_EQ(server->requestCount(), 1);
}

TEST_F(AddonDownloadTest, UpdateLibraryIsFoundBesideTheFramework) {
  const QString path = KSUpdateTaskQTWarper::updateLibraryPath();
  EXPECT_TRUE(QFileInfo(path).isAbsolute());
  EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
  EXPECT_TRUE(path.endsWith(QStringLiteral("/libksupdate.so")));
}

}  // namespace
