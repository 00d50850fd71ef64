// "Updater" with the real update library against a real HTTP server on 127.0.0.1.

#include "addonmanager/KsAddonHelper.h"
#include "ksutility/KsCrypto.h"
#include "ksutility/KsSevenZip.h"
#include "support/ScriptAddonFixture.h"
#include "testing/LoopbackHttpServer.h"
#include "uiforge/DuiApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

using namespace extenda_test;

namespace {

// Lowercase hex md5, the form the Updater is given for verification and uses in its "~" marker
// file name.
QString md5Of(const QByteArray& bytes) { return QString::fromLatin1(KsUtility::crypto::md5(bytes).toHex()); }

QByteArray archiveOf(const KsUtility::zip::MemoryEntries& entries) {
  QByteArray archive;
  KsUtility::zip::Zip7zToMemory(entries, archive);
  return archive;
}

QByteArray contentOf(const QString& path) {
  QFile file(path);
  // "<missing>" keeps an unreadable file apart from an empty one in the comparisons.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Fixture whose add-on owns one Updater, u, and records 'completed true' or 'completed false' for
// each completion it reports.
class UpdaterTest : public ScriptAddonFixture {
 protected:
  void SetUp() override {
    ScriptAddonFixture::SetUp();
    addon = make(30001,
                 "var u = new Updater();\n"
                 "u.completed.connect(function(ok) { Recorder.record('completed ' + ok); });\n"
                 "function main() {}");
    ASSERT_TRUE(addon);
    // cleanPath normalises the user path, so the paths built below from userFolder have single
    // separators.
    userFolder = QDir::cleanPath(DuiApplication::instance()->currentUserPath());
  }

  QString url(const std::string& path) const { return QString::fromStdString(server.baseUrl() + path); }

  // Runs the call and waits for the next completion; its text.
  QString complete(const QString& call) {
    const int before = recorder.values.size();
    run(addon.get(), call);
    if (!ks_testing::WaitUntil([&] { return recorder.values.size() > before; })) return QStringLiteral("no completion");
    // Returns the first value recorded after the call, so completions left from earlier calls are
    // ignored. "no completion" shows up as a readable mismatch.
    return recorder.values.at(before).toString();
  }

  // Wraps the text in single quotes without escaping, so the text must not contain a quote.
  // Backslashes are taken by the JavaScript parser.
  static QString js(const QString& text) { return QStringLiteral("'") + text + QStringLiteral("'"); }

  ks_testing::LoopbackHttpServer server;
  AddonPtr addon;
  QString userFolder;
};

TEST_F(UpdaterTest, AFileIsStoredWhereTheScriptSaysWithoutAMark) {
  server.serveFile("/f.bin", "file body");
  const QString target = userFolder + QStringLiteral("/downloads/f.bin");
  EXPECT_EQ(complete(QStringLiteral("u.downloadFile(%1, %2)").arg(js(url("/f.bin")), js(target))), QStringLiteral("completed true"));
  EXPECT_EQ(contentOf(target), QByteArray("file body"));
  // Only the file itself is left: a plain download leaves no "~" marker or temporary file beside
  // it.
  EXPECT_EQ(treeOf(userFolder + QStringLiteral("/downloads")), QStringList {QStringLiteral("f.bin")});

  // Checked against its md5: a wrong one keeps the old file.
  server.serveFile("/f.bin", "second body");
  // The md5 does not match the served body, so the download completes false and the old content
  // stays in place.
  EXPECT_EQ(complete(QStringLiteral("u.downloadFileWithVerifyMD5(%1, %2, %3)").arg(js(url("/f.bin")), js(md5Of("other")), js(target))),
            QStringLiteral("completed false"));
  EXPECT_EQ(contentOf(target), QByteArray("file body"));
  EXPECT_EQ(complete(QStringLiteral("u.downloadFileWithVerifyMD5(%1, %2, %3)").arg(js(url("/f.bin")), js(md5Of("second body")), js(target))),
            QStringLiteral("completed true"));
  EXPECT_EQ(contentOf(target), QByteArray("second body"));
}

TEST_F(UpdaterTest, AnUnpackKeepsTheFoldersOtherFilesAndAddsTheSeparator) {
  const QByteArray archive = archiveOf({qMakePair(QStringLiteral("res/a.txt"), QByteArray("a")),
                                        qMakePair(QStringLiteral("b.txt"), QByteArray("b"))});
  server.serveFile("/p.7z", std::string(archive.constData(), static_cast<size_t>(archive.size())));
  const QString folder = userFolder + QStringLiteral("/skin");
  writeFile(folder + QStringLiteral("/mine.txt"), "mine");
  EXPECT_EQ(complete(QStringLiteral("u.download7ZWithUnpack(%1, %2, %3)").arg(js(url("/p.7z")), js(md5Of(archive)), js(folder))),
            QStringLiteral("completed true"));
  // treeOf lists files and folders as sorted relative paths. The archive is merged into the
  // folder, mine.txt is kept, and "~<md5 of the archive>" marks the unpack.
  EXPECT_EQ(treeOf(folder), (QStringList {QStringLiteral("b.txt"), QStringLiteral("mine.txt"), QStringLiteral("res"),
                                          QStringLiteral("res/a.txt"), QStringLiteral("~") + md5Of(archive)}));
  EXPECT_EQ(contentOf(folder + QStringLiteral("/mine.txt")), QByteArray("mine"));

  // An add-on into its version folder under the add-ons root, through a backslash path.
  const QString version = KsAddonHelper::versionFolder(30009, 2);
  EXPECT_EQ(complete(QStringLiteral("u.downloadAddon(%1, %2, %3)")
                         .arg(js(url("/p.7z")), js(md5Of(archive)), js(QString(version).replace(QLatin1Char('/'), QStringLiteral("\\\\"))))),
            QStringLiteral("completed true"));
  EXPECT_TRUE(QFileInfo::exists(version + QStringLiteral("~") + md5Of(archive)));
  EXPECT_TRUE(QFileInfo::exists(version + QStringLiteral("res/a.txt")));
}

TEST_F(UpdaterTest, TargetsOutsideTheAllowedFoldersCompleteFalseWithoutARequest) {
  server.serveFile("/f.bin", "evil");
  const QString root = QString::fromStdString(home.path().string());
  QDir().mkpath(userFolder);
  QDir().mkpath(root + QStringLiteral("/outside"));
  // Both links sit inside the user folder but point outside it: a folder link and a link to a file
  // that does not exist yet. Only a check that resolves links refuses them.
  ASSERT_TRUE(QFile::link(root + QStringLiteral("/outside"), userFolder + QStringLiteral("/out")));
  ASSERT_TRUE(QFile::link(root + QStringLiteral("/outside/new.bin"), userFolder + QStringLiteral("/dangling")));
  // A snapshot of the whole home, so the test can prove that no refused target wrote anything
  // anywhere.
  const QStringList before = treeOf(root);
  const QString refused[] = {
      root + QStringLiteral("/outside/f.bin"),
      userFolder + QStringLiteral("/../f.bin"),
      userFolder + QStringLiteral("/out/f.bin"),
      userFolder + QStringLiteral("/dangling"),
      QStringLiteral("relative/f.bin"),
      QStringLiteral("/etc/f.bin"),
      QString(),
  };
  for (const QString& target : refused) {
    EXPECT_EQ(complete(QStringLiteral("u.downloadFile(%1, %2)").arg(js(url("/f.bin")), js(target))), QStringLiteral("completed false"))
        << target.toStdString();
    EXPECT_EQ(complete(QStringLiteral("u.download7ZWithUnpack(%1, %2, %3)").arg(js(url("/f.bin")), js(md5Of("evil")), js(target))),
              QStringLiteral("completed false"))
        << target.toStdString();
  }
  // Zero requests: every refusal happens before anything is sent to the server.
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(treeOf(root), before);
  EXPECT_TRUE(log.contains(QStringLiteral("updater target refused")));
}

TEST_F(UpdaterTest, OneTaskAtATimeAndAFailureLetsTheNextOneStart) {
  EXPECT_EQ(run(addon.get(), "JSON.stringify(u.queryStatus())").toString(), QStringLiteral("{\"success\":false}"));
  server.setResponse(0);  // the first download hangs
  const QString target = userFolder + QStringLiteral("/x.bin");
  // Both calls run in one script. The second one arrives while the first is still waiting on the
  // server.
  run(addon.get(), QStringLiteral("u.downloadFile(%1, %2); u.downloadFile(%3, %2);").arg(js(url("/slow")), js(target), js(url("/second"))));
  // Waiting for the first request makes queryStatus below report the running task.
  ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(20)));
  EXPECT_TRUE(log.contains(QStringLiteral("updater busy, ignored: ") + url("/second")));
  EXPECT_EQ(run(addon.get(), "var s = u.queryStatus(); [s.success, s.stage, s.err, s.downloaded].join()").toString(),
            QStringLiteral("true,1,0,0"));

  // The second add-on's own Updater is not blocked by u's hung task. Its handler starts a second
  // download from inside the first one's completion.
  AddonPtr other = make(30002,
                        "var u = new Updater(); var done = [];\n"
                        "u.completed.connect(function(ok) {\n"
                        "  done.push(ok);\n"
                        "  if (done.length == 1) u.downloadFile(Next, Target);\n"
                        "  else Recorder.record('completed ' + done.join());\n"
                        "});\n"
                        "function main() {}");
  server.setResponse(404);
  // Set from C++, so the handler can use the URL and path without quoting them in script text.
  other->engine()->globalObject().setProperty(QStringLiteral("Next"), QString(url("/missing")));
  other->engine()->globalObject().setProperty(QStringLiteral("Target"), target);
  const int before = recorder.values.size();
  run(other.get(), QStringLiteral("u.downloadFile(%1, Target);").arg(js(url("/missing"))));
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return recorder.values.size() > before; }));
  EXPECT_EQ(recorder.values.last().toString(), QStringLiteral("completed false,false"));  // the second one ran too
  // 3 = the hung /slow request plus both /missing requests. The ignored /second was never
  // requested.
  EXPECT_EQ(server.requestCount(), 3u);
}

// An Updater's download counts in the disk bound of the add-ons' HTTP downloads and their cache
// while it runs: one without end fails at the bound, and once it has failed, what it held is
// free again for the next download, the Updater's or the HttpDownloader's.
TEST_F(UpdaterTest, DownloadsCountInTheBoundOfTheHttpDownloadsWhileTheyRun) {
  // The bound is 256 KiB. The endless download must fail there rather than at the Updater's own
  // limit, which is set 16 times higher.
  constexpr int kBoundBytes = 256 * 1024;
  home.setEnv("KSHTTP_TEST_MAX_CACHE_BYTES", std::to_string(kBoundBytes));
  home.setEnv("KSUPDATE_TEST_MAX_DOWNLOAD_BYTES", std::to_string(16 * kBoundBytes));  // far above it
  const QString target = userFolder + QStringLiteral("/endless.bin");
  server.setResponse(200);
  server.setDelivery(ks_testing::LoopbackHttpServer::Delivery::Endless);
  EXPECT_EQ(complete(QStringLiteral("u.downloadFile(%1, %2)").arg(js(url("/endless")), js(target))), QStringLiteral("completed false"));
  EXPECT_TRUE(log.contains(QStringLiteral("beside the other downloads"))) << log.lines().join(QLatin1Char('\n')).toStdString();
  // Nothing is left in the user folder after the failure, not even the target path.
  EXPECT_EQ(treeOf(userFolder), QStringList());  // its partial file went with it

  server.setDelivery(ks_testing::LoopbackHttpServer::Delivery::Whole);
  // 131073 bytes, just over half the bound. Two downloads counted at once would pass 262144, so
  // each of these succeeding shows that the failed download and the earlier finished one no longer
  // count.
  const std::string piece(kBoundBytes / 2 + 1, 'p');
  server.serveFile("/piece", piece);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(complete(QStringLiteral("u.downloadFile(%1, %2)").arg(js(url("/piece")), js(target))), QStringLiteral("completed true"))
        << i;
  }
  EXPECT_EQ(contentOf(target).size(), static_cast<int>(piece.size()));
  run(addon.get(), "var d = new HttpDownloader(); d.completed.connect(function(ok) { Recorder.record('downloaded ' + ok); });");
  // An HttpDownloader in the same add-on also fits under the bound after the Updater's downloads
  // have finished.
  EXPECT_EQ(complete(QStringLiteral("d.setMakeCache(false); d.get(%1)").arg(js(url("/piece")))), QStringLiteral("downloaded true"));
}

}  // namespace
