/*
 * Drives tasks through the exported createUpdateTask. Parameter checks must fail synchronously
 * inside start, before any request is made. Download tests use a loopback HTTP server that
 * misbehaves in one way per test, and environment variables set through the temporary home shorten
 * the no-data timeout and the size bound. Each download test waits until the listener sees an
 * error or the finished stage, then inspects what was left on disk.
 */
#include "ksupdate/KsUpdateTypes.h"
#include "ksutility/KsCrypto.h"
#include "ksutility/KsSevenZip.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>

namespace {

struct Listener : sigslot::has_slots {
  std::vector<std::pair<int, int>> errors;
  std::vector<int> stages;
  void onError(UPDATE_TASK_STAGE stage, UPDATE_TASK_ERROR error) { errors.emplace_back(stage, error); }
  void onStage(UPDATE_TASK_STAGE stage) { stages.push_back(stage); }
  // The first error, or the FINISHED stage, ends a run.
  bool ended() const { return !errors.empty() || (!stages.empty() && stages.back() == UPDATE_TASK_STAGE_FINISHED); }
};

DOWNLOAD_TASK_PARAMS downloadOf(const char16_t* url, std::string md5 = "00112233445566778899aabbccddeeff") {
  DOWNLOAD_TASK_PARAMS params;
  params.kind = kDownloadKindHttp;
  params.url = url;
  // The MD5 check is the default, because an unpack task is refused without one.
  params.checkKind = kCheckKindMd5;
  params.md5 = std::move(md5);
  return params;
}

TEST(KsUpdateTaskTest, RefusesWhatItCannotFetchSafelyBeforeAnyRequest) {
  INSTALL_TASK_PARAMS install;
  install.kind = kInstallKindUnpack7z;
  // This folder cannot be made, so if the parameter checks did not come first, these tasks would
  // fail with INSTALL instead of PARAMS.
  install.path = u"/nonexistent/addons/1/v1/";
  const DOWNLOAD_TASK_PARAMS cases[] = {
      downloadOf(u"file:///etc/passwd"),
      downloadOf(u"ftp://127.0.0.1/x"),
      downloadOf(u"not a url at all"),
      downloadOf(u"http://127.0.0.1:9/x", "../../etc"),
  };
  // An empty digest with no check; the pair below still fails, because an unpack needs a digest.
  DOWNLOAD_TASK_PARAMS unchecked = downloadOf(u"http://127.0.0.1:9/x", "");
  unchecked.checkKind = kCheckKindNone;
  INSTALL_TASK_PARAMS unknownKind = install;
  unknownKind.kind = 5;
  const std::pair<DOWNLOAD_TASK_PARAMS, INSTALL_TASK_PARAMS> kinds[] = {
      {unchecked, install},                              // a package needs its digest for the mark file
      {downloadOf(u"http://127.0.0.1:9/x"), unknownKind},
  };
  for (const auto& [params, installParams] : kinds) {
    comptr<IKSUpdateTask> task = comptr<IKSUpdateTask>::adopt(createUpdateTask(&params, &installParams));
    Listener listener;
    task->errored().connect(&listener, &Listener::onError);
    task->start();
    // The error arrives during start itself, with no event loop running.
    ASSERT_EQ(listener.errors.size(), 1u);
    EXPECT_EQ(listener.errors[0].second, UPDATE_TASK_ERROR_PARAMS);
  }
  for (const DOWNLOAD_TASK_PARAMS& params : cases) {
    comptr<IKSUpdateTask> task = comptr<IKSUpdateTask>::adopt(createUpdateTask(&params, &install));
    ASSERT_TRUE(task);
    Listener listener;
    task->errored().connect(&listener, &Listener::onError);
    task->start();
    ASSERT_EQ(listener.errors.size(), 1u);
    EXPECT_EQ(listener.errors[0].second, UPDATE_TASK_ERROR_PARAMS);
    EXPECT_EQ(task->error(), UPDATE_TASK_ERROR_PARAMS);
    // A failure before the download leaves the stage at NONE.
    EXPECT_EQ(task->stage(), UPDATE_TASK_STAGE_NONE);
  }
  // A null parameter gives no task at all.
  EXPECT_EQ(createUpdateTask(nullptr, &install), nullptr);
}


using ks_testing::LoopbackHttpServer;

// Downloads from a loopback server that misbehaves in one way each, into a fresh home.
class KsUpdateDownloadTest : public ::testing::Test {
 protected:
  QString addons() const { return QString::fromStdString(home.path().string()) + QStringLiteral("/addons"); }
  QString target() const { return addons() + QStringLiteral("/20001/v3/"); }

  // Runs one task to its end; the stages and errors it reported.
  struct Outcome {
    std::vector<std::pair<int, int>> errors;
    std::vector<int> stages;
  };
  Outcome run(const std::string& md5 = "00112233445566778899aabbccddeeff") {
    const std::u16string url = QStringLiteral("http://127.0.0.1:%1/a.7z").arg(server.port()).toStdU16String();
    DOWNLOAD_TASK_PARAMS download = downloadOf(url.c_str(), md5);
    INSTALL_TASK_PARAMS install;
    install.kind = kInstallKindUnpack7z;
    install.path = target().toStdU16String();
    comptr<IKSUpdateTask> task = comptr<IKSUpdateTask>::adopt(createUpdateTask(&download, &install));
    Listener listener;
    task->errored().connect(&listener, &Listener::onError);
    task->completed().connect(&listener, &Listener::onStage);
    task->start();
    // A bound on the wait, so a task that never ends fails the test instead of hanging it.
    EXPECT_TRUE(ks_testing::WaitUntil([&] { return listener.ended(); }, std::chrono::seconds(60)));
    return {listener.errors, listener.stages};
  }
  // Everything in the add-ons folder: a failed download leaves only the folders it made.
  QStringList leftOver() const {
    return QDir(addons() + QStringLiteral("/20001")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  ks_testing::TempHome home;
  LoopbackHttpServer server;
};

TEST_F(KsUpdateDownloadTest, ASilentServerFailsTheDownloadOnceNoByteCameForTheTimeOut) {
  // A 300 ms no-data timeout; the elapsed time checked below shows that the timer, not something
  // sooner, ended the download.
  home.setEnv("KSUPDATE_TEST_NO_DATA_MS", "300");
  server.setResponse(0);
  const auto start = std::chrono::steady_clock::now();
  const Outcome listener = run();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(listener.errors, (std::vector<std::pair<int, int>> {{UPDATE_TASK_STAGE_DOWNLOADING, UPDATE_TASK_ERROR_NETWORK}}));
  // The download file "20001/v3.download-..." was inside this folder, so an empty listing shows it
  // was removed.
  EXPECT_EQ(leftOver(), QStringList());
}

TEST_F(KsUpdateDownloadTest, ADownloadBeyondItsBoundFailsAndLeavesNoPartialFile) {
  // A bound of 1048576 bytes: the endless body breaks it in onReadyRead, and the whole body of
  // 1048577 bytes is refused by its declared length.
  home.setEnv("KSUPDATE_TEST_MAX_DOWNLOAD_BYTES", std::to_string(1 << 20));
  struct Case {
    const char* what;
    LoopbackHttpServer::Delivery delivery;
    std::string body;
  };
  const Case cases[] = {
      {"endless body", LoopbackHttpServer::Delivery::Endless, ""},
      {"declared above the bound", LoopbackHttpServer::Delivery::Whole, std::string((1 << 20) + 1, 'x')},
  };
  for (const Case& c : cases) {
    server.setResponse(200, c.body);
    server.setDelivery(c.delivery);
    const Outcome listener = run();
    EXPECT_EQ(listener.errors, (std::vector<std::pair<int, int>> {{UPDATE_TASK_STAGE_DOWNLOADING, UPDATE_TASK_ERROR_NETWORK}}))
        << c.what;
    EXPECT_EQ(leftOver(), QStringList()) << c.what;
  }
}

// Bytes past the declared length are never taken: the download ends at the length it declared.
TEST_F(KsUpdateDownloadTest, AGoodDownloadIsInstalledAndItsFileGoesWhateverFollowsIt) {
  QByteArray archive;
  ASSERT_TRUE(KsUtility::zip::Zip7zToMemory({qMakePair(QStringLiteral("20001"), QByteArray("package"))}, archive));
  server.setResponse(200, archive.toStdString());
  server.setDelivery(LoopbackHttpServer::Delivery::PastDeclaredLength);
  // The real digest of the archive, so the MD5 check passes and the install runs.
  const std::string md5 = KsUtility::crypto::md5(archive).toHex().toStdString();
  const Outcome listener = run(md5);
  EXPECT_TRUE(listener.errors.empty());
  EXPECT_EQ(listener.stages.back(), UPDATE_TASK_STAGE_FINISHED);
  // Only the installed folder remains; the download file was removed after unpacking.
  EXPECT_EQ(leftOver(), QStringList {QStringLiteral("v3")});
  EXPECT_TRUE(QFileInfo::exists(target() + QStringLiteral("~") + QString::fromStdString(md5)));
}

}  // namespace
