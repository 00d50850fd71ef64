// A catalogued add-on from the host's request to its removal: packed by the package writer
// program, served over loopback HTTP, downloaded, verified, unpacked in memory, run, called and
// removed when the user switches sub-channels, all through the framework's components.

#include "addon/KsJsAddon.h"
#include "script/KsScriptWrap.h"
#include "addonmanager/KsAddonManager.h"
#include "component/ExtendaInterfaces.h"
#include "component/KsComponentTable.h"
#include "ksutility/KsCrypto.h"
#include "support/HostFixture.h"
#include "support/ScriptRecorder.h"
#include "support/TaskStartingHost.h"
#include "testing/LoopbackHttpServer.h"
#include "uiforge/DuiFrameWindow.h"
#include "testing/WaitUntil.h"

#include <QFile>

#include <vector>

using namespace extenda_test;

namespace {

// The add-on the catalogue offers and the tag its sub-channel gives it; both come back in the
// loaded notification.
constexpr uint kAddonId = 30001;
constexpr uint kTag = 11;

// The host's side of the notifications; a loaded add-on gets the recorder before main runs.
struct NotifiedHost : sigslot::has_slots {
  KsAddonManager* manager { nullptr };
  ScriptRecorder* recorder { nullptr };
  std::vector<std::vector<uint>> loaded;
  std::vector<uint> removed;
  // Each load is kept as {id, tag, type, version}.
  void onLoaded(uint id, uint tag, uint type, uint version) {
    loaded.push_back({id, tag, type, version});
    // The add-on is found as the manager's child whose object name is its id.
    if (auto* addon = manager->findChild<KsJsAddon*>(QString::number(id))) {
      // QtOwnership leaves the recorder owned by the test, so the script engine never deletes it.
      addon->addGlobalObject("Recorder", recorder, QScriptEngine::QtOwnership);
    }
  }
  void onRemoved(uint id) { removed.push_back(id); }
};

class AddonEndToEndTest : public HostFixture {
 protected:
  // Packs the add-on with the package writer program; the download archive's bytes.
  QByteArray packWithTheTool() {
    const QString dir = QString::fromStdString(home.path().string()) + QStringLiteral("/source/");
    // Two scripts, a widget XML and an image; the XML's image path names the image through the
    // add-on's id.
    const QList<QPair<QString, QByteArray>> files {
        {QStringLiteral("toc"), tocOf(3, {QStringLiteral("lib/helper.js"), QStringLiteral("main.js")})},
        {QStringLiteral("lib/helper.js"), "function helper() { return 'from lib'; }\n"
                                          "function answer(a, b) { Recorder.record(a * b); }\n"},
        {QStringLiteral("main.js"), "function main() { Recorder.record('main ' + helper()); }\n"
                                    "function unload() { Recorder.record('unload'); }\n"},
        {QStringLiteral("ui/main.xml"), "<window name=\"e2e\" width=\"80\" height=\"60\">"
                                        "<DuiImageWidget name=\"red\" x=\"20\" y=\"10\" width=\"30\" height=\"30\" "
                                        "image=\"*30001/img/red.png\"/></window>"},
        {QStringLiteral("img/red.png"), pngOf(Qt::red)}};
    // The program gets the archive flag, the id, the key file and the output file, then one
    // name=path argument for each packed file.
    QStringList arguments {QStringLiteral("--archive"), QStringLiteral("--id"), QString::number(kAddonId),
                           dir + QStringLiteral("key.pem"), dir + QStringLiteral("download.7z")};
    writeFile(dir + QStringLiteral("key.pem"), testKey(0).privatePem);
    for (const auto& [name, bytes] : files) {
      writeFile(dir + name, bytes);
      arguments << name + QLatin1Char('=') + dir + name;
    }
    // A failing program or an unreadable output both give an empty array, which the test rejects.
    if (runPackTool(arguments) != 0) return {};
    QFile archive(dir + QStringLiteral("download.7z"));
    return archive.open(QIODevice::ReadOnly) ? archive.readAll() : QByteArray();
  }

  PAddAppReq requestFor(const QString& url, const QString& md5) {
    AppInfoPack pack;
    pack.id = kAddonId;
    pack.name = QStringLiteral("e2e");
    pack.kind = 1;
    pack.recommendedVersion = 3;
    AppVersionInfo version;
    version.version = 3;
    version.url = url;
    version.md5 = md5;
    version.maxFrameworkVersion = kFrameworkVersion;
    pack.versions = {version};
    PAddAppReq request;
    request.catalogue.insert(kAddonId, pack);
    // Sub-channel 5 lists the add-on with tag kTag and sub-channel 6 lists nothing, so switching
    // from 5 to 6 removes it.
    request.subChannels.insert(5, SubChannelApps {5, {kAddonId}, kTag});
    request.subChannels.insert(6, SubChannelApps {6, {}, 0});
    return request;
  }

  template <class T>
  comptr<T> service(const char* interfaceName) {
    // Interfaces are asked of the registered extenda service component by their id.
    return comptr<ksComponentBase>(root->registered("com.veyo.extendaservice")).query<T>(interfaceName);
  }
};

TEST_F(AddonEndToEndTest, CataloguedAddonIsDownloadedRunCalledAndRemoved) {
  const QByteArray archive = packWithTheTool();
  ASSERT_FALSE(archive.isEmpty());
  ks_testing::LoopbackHttpServer server;
  server.serveFile("/30001/v3", archive.toStdString());

  void* out = nullptr;
  ASSERT_EQ(createComInstance("com.veyo.extenda", nullptr, &out), S_OK);
  // adopt takes over the reference that createComInstance returned.
  const auto entry = comptr<ksComponentBase>::adopt(static_cast<ksComponentBase*>(out)).query<IKSComponentEntry>(IKSComponentEntry_UUID);
  ASSERT_TRUE(entry->init(root.get()));
  const auto downloads = service<IAddonDownload>(IAddonDownload_UUID);
  const auto extenda = service<IExtendaService>(IExtendaService_UUID);
  KsAddonManager* manager = service<IInnerAddonManager>(IInnerAddonManager_UUID)->addonManager();
  TaskStartingHost tasks;
  ScriptRecorder recorder;
  NotifiedHost host;
  host.manager = manager;
  host.recorder = &recorder;
  downloads->addonDownloadStarted().connect(&tasks, &TaskStartingHost::onStarted);
  downloads->addonLoaded().connect(&host, &NotifiedHost::onLoaded);
  downloads->addonRemoved().connect(&host, &NotifiedHost::onRemoved);

  const QString md5 = QString::fromLatin1(KsUtility::crypto::md5(archive).toHex());
  // Adding the catalogue and switching to sub-channel 5 starts the one download.
  channel->m_add(requestFor(QString::fromStdString(server.baseUrl()) + QStringLiteral("/30001/v3"), md5));
  channel->m_switched(5);
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return !host.loaded.empty(); }));
  EXPECT_EQ(host.loaded, (std::vector<std::vector<uint>> {{kAddonId, kTag, 1, 3}}));
  EXPECT_TRUE(tasks.errors.isEmpty());
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_TRUE(log.lines().contains(QStringLiteral("addonId:30001 name:e2e addonType:1 version:3")));
  // main calling helper shows that lib/helper.js and main.js run in one engine.
  EXPECT_EQ(recorder.values, QVariantList {QStringLiteral("main from lib")});

  EXPECT_TRUE(extenda->isAddonLoaded(kAddonId));
  EXPECT_TRUE(extenda->callAddon(kAddonId));
  EXPECT_TRUE(log.lines().contains(QStringLiteral("[error addon loaded] addonId:30001")));
  auto* addon = manager->findChild<KsJsAddon*>(QStringLiteral("30001"));
  ASSERT_NE(addon, nullptr);
  // answer(6, 7) records 6 * 7 = 42.
  addon->callScript(QStringLiteral("answer"), {QScriptValue(6), QScriptValue(7)});
  EXPECT_EQ(recorder.values.last(), QVariant(42));

  // A window from the package's widget XML shows the package's image.
  ASSERT_TRUE(addon->createWindow(QStringLiteral("*30001/ui/main.xml")));
  auto* window = qobject_cast<DuiFrameWindow*>(KsScriptWrap::objectOf(addon->engine()->globalObject().property(QStringLiteral("Window"))));
  ASSERT_NE(window, nullptr);
  const QImage shot = window->grab().toImage();
  // The image widget covers x 20 to 49 and y 10 to 39, so (35, 25) lies inside it and (5, 5)
  // outside.
  EXPECT_EQ(shot.pixelColor(35, 25), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(5, 5), QColor(Qt::red));

  channel->m_switched(6);
  // Switching to sub-channel 6 removes the add-on and runs its unload before isAddonLoaded turns
  // false.
  EXPECT_EQ(host.removed, std::vector<uint> {kAddonId});
  EXPECT_EQ(recorder.values.last(), QVariant(QStringLiteral("unload")));
  EXPECT_FALSE(extenda->isAddonLoaded(kAddonId));

  // One start report: the add-on id, the milliseconds of main and the version, little-endian.
  const QStringList reports = log.linesOf(QStringLiteral("Statistics"));
  ASSERT_EQ(reports.size(), 1);
  const QByteArray report = QByteArray::fromHex(reports[0].section(QStringLiteral("bytes:"), 1).toLatin1());
  ASSERT_EQ(report.size(), 12);
  // 30001 is 0x7531, so its first four bytes, little-endian, are 31 75 00 00. Bytes 4 to 7 hold
  // main's milliseconds and are not compared, and version 3 ends the report as 03 00 00 00.
  EXPECT_EQ(report.left(4), QByteArray::fromHex("31750000"));
  EXPECT_EQ(report.mid(8), QByteArray::fromHex("03000000"));
  EXPECT_TRUE(entry->uninit());
}

}  // namespace
