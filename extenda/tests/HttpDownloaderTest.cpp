// "HttpDownloader" against a real HTTP server on 127.0.0.1.

#include "support/ScriptAddonFixture.h"
#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "testing/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

using namespace extenda_test;
using ks_testing::LoopbackHttpServer;

namespace {

class HttpDownloaderTest : public ScriptAddonFixture {
 protected:
  void SetUp() override {
    ScriptAddonFixture::SetUp();
    addon = make(30001,
                 "var d = new HttpDownloader();\n"
                 "d.dataAvailable.connect(function(n) { Recorder.record('data ' + n); });\n"
                 "d.completed.connect(function(ok) {\n"
                 "  var s = new BinaryStream(); d.getData(s);\n"
                 "  Recorder.record('completed ' + ok + ' ' + s.size() + ' ' + s.readRaw() + ' ' + (d.fileName() != ''));\n"
                 "});\n"
                 "function main() {}");
    ASSERT_TRUE(addon);
  }

  QString url(const std::string& path) const { return QString::fromStdString(server.baseUrl() + path); }

  // Calls the script's downloader and waits for its completion; the completion line.
  QString download(const QString& call) {
    recorder.values.clear();
    run(addon.get(), call);
    if (!ks_testing::WaitUntil([&] { return !recorder.values.isEmpty() && recorder.values.last().toString().startsWith(QStringLiteral("completed")); })) {
      return QStringLiteral("no completion");
    }
    return recorder.values.last().toString();
  }

  ks_testing::LoopbackHttpServer server;
  AddonPtr addon;
};

TEST_F(HttpDownloaderTest, BytesArriveWithTheirCountAndAreCachedByDefault) {
  server.serveFile("/page.txt", "hello add-on");
  EXPECT_EQ(download(QStringLiteral("d.downloadFile('%1')").arg(url("/page.txt"))),
            QStringLiteral("completed true 12 hello add-on true"));
  EXPECT_TRUE(recorder.values.contains(QStringLiteral("data 12")));
  const QStringList slotLines = log.linesOf(QStringLiteral("CommonSlot"));
  EXPECT_EQ(slotLines, QStringList {QStringLiteral("successed:true")});
  QFile cached(run(addon.get(), "d.fileName()").toString());
  ASSERT_TRUE(cached.open(QIODevice::ReadOnly)) << cached.fileName().toStdString();
  EXPECT_EQ(cached.readAll(), QByteArray("hello add-on"));

  // The application cache answers from the file; without it the server is asked again.
  server.serveFile("/page.txt", "changed");
  EXPECT_EQ(download(QStringLiteral("d.get('%1')").arg(url("/page.txt"))), QStringLiteral("completed true 12 hello add-on true"));
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(download(QStringLiteral("d.setCachePolicy(false); d.get('%1')").arg(url("/page.txt"))),
            QStringLiteral("completed true 7 changed true"));
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(HttpDownloaderTest, UncachedDownloadsHaveNoFileName) {
  server.serveFile("/a", "abc");
  EXPECT_EQ(download(QStringLiteral("d.setMakeCache(false); d.downloadFile('%1')").arg(url("/a"))),
            QStringLiteral("completed true 3 abc false"));
}

TEST_F(HttpDownloaderTest, FailuresAndOtherSchemesCompleteFalse) {
  server.serveFile("/there", "x");
  EXPECT_EQ(download(QStringLiteral("d.downloadFile('%1')").arg(url("/missing"))), QStringLiteral("completed false 0  false"));
  EXPECT_EQ(log.linesOf(QStringLiteral("CommonSlot")), QStringList {QStringLiteral("successed:false")});
  const std::size_t requests = server.requestCount();
  writeFile(QString::fromStdString(home.path().string()) + QStringLiteral("/secret.txt"), "secret");
  for (const QString& refused :
       {QStringLiteral("file://%1/secret.txt").arg(QString::fromStdString(home.path().string())),
        QStringLiteral("data:text/plain,secret"), QStringLiteral("qrc:/theme/extenda/app_download_init.png"),
        QStringLiteral("ftp://127.0.0.1/x")}) {
    EXPECT_EQ(download(QStringLiteral("d.downloadFile('%1')").arg(refused)), QStringLiteral("completed false 0  false"))
        << refused.toStdString();
  }
  EXPECT_EQ(server.requestCount(), requests);
  EXPECT_FALSE(strictly(recorder.values).join(QLatin1Char(' ')).contains(QStringLiteral("secret")));
}

// A server that keeps silent, one that drips slower than the time-out and one that sends without
// end: each download completes false, without bytes.
TEST_F(HttpDownloaderTest, HostileServersCompleteFalse) {
  using namespace std::chrono_literals;
  home.setEnv("KSHTTP_TEST_NO_DATA_MS", "300");
  home.setEnv("KSHTTP_TEST_MAX_RESPONSE_BYTES", std::to_string(1 << 20));
  const struct {
    const char* what;
    int status;
    LoopbackHttpServer::Delivery delivery;
  } cases[] = {
      {"silent", 0, LoopbackHttpServer::Delivery::Whole},
      {"dripping", 200, LoopbackHttpServer::Delivery::Drip},
      {"endless", 200, LoopbackHttpServer::Delivery::Endless},
  };
  for (const auto& c : cases) {
    server.setResponse(c.status, "body");
    server.setDelivery(c.delivery, 10s);
    EXPECT_EQ(download(QStringLiteral("d.downloadFile('%1')").arg(url("/hostile"))), QStringLiteral("completed false 0  false"))
        << c.what;
  }
  EXPECT_EQ(server.requestCount(), 3u);
}

// Downloads from a server that sends without end, all at once in a host of their own: each fails
// at its bound, and the host's memory stays far below what they took together, since every byte
// goes to a file as it comes.
TEST(HttpDownloaderMemoryTest, EndlessDownloadsAtOnceKeepTheHostSmall) {
  constexpr int kDownloads = 6;
  constexpr long long kBoundBytes = 32LL << 20;
#if defined(__SANITIZE_THREAD__)
  // The sanitizer's shadow of every heap byte counts in the resident set too.
  constexpr long long kMaxGrownKb = 4 * 48 * 1024;
#elif defined(__SANITIZE_ADDRESS__)
  // Its redzones and shadow grow every allocation; still half of what the six bounds hold together.
  constexpr long long kMaxGrownKb = 2 * 48 * 1024;
#else
  constexpr long long kMaxGrownKb = 48 * 1024;
#endif
  ks_testing::TempHome home;
  LoopbackHttpServer server;
  server.setResponse(200);
  server.setDelivery(LoopbackHttpServer::Delivery::Endless);
  ks_testing::ChildProcess::Options options;
  options.environment = {"QT_QPA_PLATFORM=offscreen", "KSHTTP_TEST_MAX_RESPONSE_BYTES=" + std::to_string(kBoundBytes)};
#if defined(__SANITIZE_ADDRESS__)
  // Freed memory waits in the sanitizer's quarantine, 256 MiB by default: not the host's.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":quarantine_size_mb=16");
#endif
  ks_testing::ChildProcess helper((ks_testing::BinDir() / "extenda_download_helper").string(),
                                  {server.baseUrl(), std::to_string(kDownloads)}, options);
  const std::optional<std::string> line = helper.waitForLine("completed ", std::chrono::minutes(5));
  ASSERT_TRUE(line);
  std::istringstream words(*line);
  std::string completedWord, okWord, grownWord;
  int completed = -1, ok = -1;
  long long grownKb = -1;
  words >> completedWord >> completed >> okWord >> ok >> grownWord >> grownKb;
  EXPECT_EQ(completed, kDownloads) << *line;
  EXPECT_EQ(ok, 0) << *line;
  EXPECT_GE(grownKb, 0) << *line;
  EXPECT_LT(grownKb, kMaxGrownKb) << *line;
  EXPECT_EQ(helper.exitCode(std::chrono::minutes(1)), 0);
  EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(kDownloads));
}

// Downloads to a disk that is full: the HttpDownloader's partial file and the Updater's download
// each find the disk full part way through a piece, and the log says so. The helper runs in a mount
// namespace of its own, with a tmpfs of 64 KiB where the download goes.
TEST(HttpDownloaderDiskTest, AWriteThatFindsTheDiskFullSaysSo) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting in a private mount namespace needs root";
  LoopbackHttpServer server;
  server.serveFile("/big/0", std::string(1 << 20, 'x'));
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string disk;  // under the temporary home
    std::string logged;
  } cases[] = {
      {"HttpDownloader", {"1"}, "/cache/kestrin/veyo/http/.partial", "cannot write the download of "},
      {"Updater", {"1", "updater", "TARGET"}, "/data/addons/30041/full", "cannot write "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ks_testing::TempHome home;
    const std::string disk = home.path().string() + c.disk;
    QDir().mkpath(QString::fromStdString(disk));
    std::vector<std::string> arguments {server.baseUrl() + "/big"};
    for (const std::string& argument : c.arguments) arguments.push_back(argument == "TARGET" ? disk + "/big.bin" : argument);
    ks_testing::ChildProcess::Options options;
    options.environment = {"QT_QPA_PLATFORM=offscreen", "XDG_CACHE_HOME=" + home.path().string() + "/cache",
                           "XDG_DATA_HOME=" + home.path().string() + "/data"};
    // Runs between fork and exec: system calls only.
    options.beforeStart = [&] {
      return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             mount("veyo-test", disk.c_str(), "tmpfs", 0, "size=64k") == 0;
    };
    ks_testing::ChildProcess helper((ks_testing::BinDir() / "extenda_download_helper").string(), arguments, options);
    const std::optional<std::string> logged = helper.waitForLine("log ", std::chrono::minutes(2));
    ASSERT_TRUE(logged);
    EXPECT_NE(logged->find(c.logged), std::string::npos) << *logged;
    EXPECT_NE(logged->find(": No space left on device"), std::string::npos) << *logged;
    const std::optional<std::string> completed = helper.waitForLine("completed ", std::chrono::minutes(2));
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->rfind("completed 1 ok 0 ", 0), 0u) << *completed;
    EXPECT_EQ(helper.exitCode(std::chrono::minutes(1)), 0);
  }
}

}  // namespace
