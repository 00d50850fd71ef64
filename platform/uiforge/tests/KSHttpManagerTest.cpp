#include "support/UiTestSupport.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "uiforge/KSHttpCache.h"
#include "uiforge/KSHttpManager.h"
#include "uiforge/KSHttpResponse.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <utility>

using namespace uiforge_test;
using ks_testing::LoopbackHttpServer;

namespace {

// The partial files of the downloads in progress as this process holds them open ("/proc/self/fd/N
// -> target"): files of the partial folder that have no name, or a name there. A partial file
// that became a cache file keeps its first target in /proc but gained a name.
std::vector<std::string> partialFiles() {
  std::vector<std::string> open;
  for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
    const QString target = fd.symLinkTarget();
    struct stat file {};
    if (!target.startsWith(KSHttpCache::partialFolder()) || stat(QFile::encodeName(fd.filePath()).constData(), &file) != 0) {
      continue;
    }
    if (file.st_nlink == 0 || !target.endsWith(QLatin1String(" (deleted)"))) {
      open.push_back(fd.filePath().toStdString() + " -> " + target.toStdString());
    }
  }
  return open;
}

// What the cache folder takes on disk: its named files and the files of it that this process holds
// open without a name, each counted once.
qint64 cacheBytesOnDisk() {
  std::map<std::pair<dev_t, ino_t>, qint64> files;
  const auto count = [&files](const QString& path) {
    struct stat file {};
    if (stat(QFile::encodeName(path).constData(), &file) == 0 && S_ISREG(file.st_mode)) {
      files[{file.st_dev, file.st_ino}] = file.st_size;
    }
  };
  QDirIterator named(KSHttpCache::root(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (named.hasNext()) count(named.next());
  for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
    if (fd.symLinkTarget().startsWith(KSHttpCache::root())) count(fd.filePath());
  }
  qint64 total = 0;
  for (const auto& file : files) total += file.second;
  return total;
}

// A file with the content, dated the given number of seconds ago.
void writeDated(const QString& path, const QByteArray& content, int secondsAgo) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(content), content.size());
  ASSERT_TRUE(file.flush());  // a later write would date it now
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
}

// Counts what a response tells its receiver.
class Receiver : public QObject {
  Q_OBJECT

 public:
  int done { 0 };
  int succeeded { 0 };
  bool ok { false };

 public slots:
  void onDone(bool success) {
    ++done;
    succeeded += success ? 1 : 0;
    ok = success;
  }
};

class KSHttpManagerTest : public ::testing::Test {
 protected:
  // Runs the event loop until the response finished; its result.
  bool finished(KSHttpResponse* response) {
    QPointer<KSHttpResponse> alive(response);
    ks_testing::WaitUntil([&] { return !alive || receiver.done > 0; });
    return receiver.done == 1 && receiver.ok;
  }

  // The response, with its pieces counted.
  KSHttpResponse* get(const std::string& path, bool cached, int policy = KSHttpManager::RefreshCache) {
    receiver.done = 0;
    const QString url = QString::fromStdString(server.baseUrl() + path);
    KSHttpResponse* response =
        cached ? KSHttpManager::instance()->getCachedResponse(url, QStringLiteral("plugindownload"), policy, &receiver,
                                                              SLOT(onDone(bool)))
               : KSHttpManager::instance()->getResponse(url, QStringLiteral("plugindownload"), &receiver, SLOT(onDone(bool)));
    pieces = 0;
    QObject::connect(response, &KSHttpResponse::readyToRead, [this] { ++pieces; });
    return response;
  }

  QString urlOf(const std::string& path) const { return QString::fromStdString(server.baseUrl() + path); }

  ks_testing::TempHome home;
  ks_testing::LoopbackHttpServer server;
  Receiver receiver;
  int pieces { 0 };
};

TEST_F(KSHttpManagerTest, UncachedResponsesHoldTheBytesAndNoFile) {
  server.serveFile("/a.bin", std::string("abc\0def", 7));
  KSHttpResponse* response = get("/a.bin", false);
  EXPECT_EQ(response->parent(), &receiver);
  ASSERT_TRUE(finished(response));
  EXPECT_EQ(response->data(), QByteArray("abc\0def", 7));
  EXPECT_EQ(response->size(), 7);
  EXPECT_GE(pieces, 1);
  EXPECT_TRUE(response->cacheFileName().isEmpty());
  EXPECT_TRUE(response->isFinished());
}

TEST_F(KSHttpManagerTest, CachedResponsesKeepAFileThatTheApplicationCacheAnswersFrom) {
  server.serveFile("/c.txt", "first");
  KSHttpResponse* response = get("/c.txt", true);
  ASSERT_TRUE(finished(response));
  const QString file = response->cacheFileName();
  EXPECT_TRUE(file.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                              QStringLiteral("/kestrin/veyo/http/plugindownload/")))
      << file.toStdString();
  EXPECT_EQ(file, KSHttpManager::cacheFileOf(QString::fromStdString(server.baseUrl() + "/c.txt"),
                                             QStringLiteral("plugindownload")));
  QFile kept(file);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("first"));

  server.serveFile("/c.txt", "second");
  response = get("/c.txt", true, KSHttpManager::ApplicationCache);
  ASSERT_TRUE(finished(response));
  EXPECT_EQ(response->data(), QByteArray("first"));  // from the file, no request
  EXPECT_EQ(pieces, 1);
  EXPECT_EQ(server.requestCount(), 1u);

  response = get("/c.txt", true, KSHttpManager::RefreshCache);
  ASSERT_TRUE(finished(response));
  EXPECT_EQ(response->data(), QByteArray("second"));
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(KSHttpManagerTest, FailuresFinishFalseAndLeaveNoCacheFile) {
  server.serveFile("/there", "x");
  KSHttpResponse* missing = get("/missing", true);
  EXPECT_FALSE(finished(missing));
  EXPECT_EQ(receiver.done, 1);
  EXPECT_TRUE(missing->cacheFileName().isEmpty());
  EXPECT_TRUE(missing->data().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(KSHttpManager::cacheFileOf(QString::fromStdString(server.baseUrl() + "/missing"),
                                                            QStringLiteral("plugindownload"))));
  const std::size_t requests = server.requestCount();
  QFile secret(QString::fromStdString(home.path().string()) + QStringLiteral("/secret"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("secret");
  secret.close();
  for (const QString& url : {QStringLiteral("file://") + secret.fileName(), QStringLiteral("data:text/plain,secret"),
                             QStringLiteral("qrc:/anything"), QStringLiteral("ftp://127.0.0.1/")}) {
    receiver.done = 0;
    KSHttpResponse* refused =
        KSHttpManager::instance()->getResponse(url, QStringLiteral("x"), &receiver, SLOT(onDone(bool)));
    EXPECT_EQ(receiver.done, 0) << url.toStdString();  // reported through the event loop
    EXPECT_FALSE(finished(refused)) << url.toStdString();
    EXPECT_TRUE(refused->data().isEmpty()) << url.toStdString();
  }
  EXPECT_EQ(server.requestCount(), requests);
}

TEST_F(KSHttpManagerTest, ResponsesPastTheBoundFail) {
  home.setEnv("KSHTTP_TEST_MAX_RESPONSE_BYTES", "1000");
  server.serveFile("/big", std::string(1001, 'b'));
  server.serveFile("/fits", std::string(1000, 'f'));
  KSHttpResponse* big = get("/big", true);
  EXPECT_FALSE(finished(big));
  EXPECT_TRUE(big->data().isEmpty());
  EXPECT_TRUE(big->cacheFileName().isEmpty());
  KSHttpResponse* fits = get("/fits", false);
  ASSERT_TRUE(finished(fits));
  EXPECT_EQ(fits->size(), 1000);
}

TEST_F(KSHttpManagerTest, DeletingAResponseAbandonsItsDownload) {
  server.setResponse(0);  // the server keeps silent
  KSHttpResponse* response = get("/silent", false);
  ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(20)));
  EXPECT_EQ(partialFiles().size(), 1);
  delete response;
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(receiver.done, 0);
  EXPECT_EQ(partialFiles(), std::vector<std::string> {});
}

// The time-out counts from the last byte: a server that sends nothing fails the download, one that
// sends a byte now and then keeps it going however long it takes.
TEST_F(KSHttpManagerTest, ADownloadFailsOnceNoByteCameForTheTimeOut) {
  struct Case {
    const char* what;
    int status;
    LoopbackHttpServer::Delivery delivery;
    std::chrono::milliseconds dripInterval;
    const char* noDataMs;
    bool ok;
  };
  using namespace std::chrono_literals;
  const Case cases[] = {
      {"silent", 0, LoopbackHttpServer::Delivery::Whole, 0ms, "300", false},
      {"dripping slower than the time-out", 200, LoopbackHttpServer::Delivery::Drip, 10s, "300", false},
      {"dripping faster than the time-out", 200, LoopbackHttpServer::Delivery::Drip, 20ms, "5000", true},
  };
  for (const Case& c : cases) {
    home.setEnv("KSHTTP_TEST_NO_DATA_MS", c.noDataMs);
    server.setResponse(c.status, "drops");
    server.setDelivery(c.delivery, c.dripInterval);
    const auto start = std::chrono::steady_clock::now();
    KSHttpResponse* response = get("/slow", true);
    EXPECT_EQ(finished(response), c.ok) << c.what;
    EXPECT_EQ(receiver.done, 1) << c.what;
    EXPECT_EQ(response->data(), QByteArray(c.ok ? "drops" : "")) << c.what;
    EXPECT_EQ(QFileInfo::exists(KSHttpManager::cacheFileOf(urlOf("/slow"), QStringLiteral("plugindownload"))), c.ok)
        << c.what;
    EXPECT_EQ(partialFiles(), std::vector<std::string> {}) << c.what;
    if (!c.ok) {
      EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms) << c.what;
    }
    delete response;
  }
}

// The bytes go to a partial file as they come, and become the cache file only once whole. What the
// download shows while it runs is looked at when its first piece is told: the test may not look
// again before the last one has come.
TEST_F(KSHttpManagerTest, BytesGoToAPartialFileUntilTheDownloadIsWhole) {
  server.setResponse(200, "abcd");
  server.setDelivery(LoopbackHttpServer::Delivery::Drip, std::chrono::milliseconds(100));
  const QString cacheFile = KSHttpManager::cacheFileOf(urlOf("/drip"), QStringLiteral("plugindownload"));
  KSHttpResponse* response = get("/drip", true);
  struct Running {
    std::vector<std::string> partial;
    QByteArray partialContent;
    bool cacheFileExists;
    QByteArray data;
  };
  std::optional<Running> running;
  QObject::connect(response, &KSHttpResponse::readyToRead, [&] {
    if (running) return;
    running = Running {partialFiles(), {}, QFileInfo::exists(cacheFile), response->data()};
    if (running->partial.size() != 1) return;
    QFile file(QString::fromStdString(running->partial.front()).section(QStringLiteral(" -> "), 0, 0));
    if (file.open(QIODevice::ReadOnly)) running->partialContent = file.readAll();
  });
  ASSERT_TRUE(finished(response));
  ASSERT_TRUE(running);
  ASSERT_EQ(running->partial.size(), 1);
  EXPECT_FALSE(running->partialContent.isEmpty());
  EXPECT_TRUE(QByteArray("abcd").startsWith(running->partialContent));
  EXPECT_FALSE(running->cacheFileExists);
  EXPECT_TRUE(running->data.isEmpty());  // not before it is whole
  EXPECT_EQ(response->data(), QByteArray("abcd"));
  EXPECT_EQ(partialFiles(), std::vector<std::string> {});
  QFile cached(cacheFile);
  ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
  EXPECT_EQ(cached.readAll(), QByteArray("abcd"));
}

TEST_F(KSHttpManagerTest, AnEndlessDownloadFailsAtTheBoundAndLeavesNoFile) {
  home.setEnv("KSHTTP_TEST_MAX_RESPONSE_BYTES", std::to_string(4 << 20));
  server.setResponse(200);
  server.setDelivery(LoopbackHttpServer::Delivery::Endless);
  for (const bool cached : {true, false}) {
    KSHttpResponse* response = get("/endless", cached);
    EXPECT_FALSE(finished(response)) << cached;
    EXPECT_EQ(receiver.done, 1) << cached;
    EXPECT_TRUE(response->data().isEmpty()) << cached;
    EXPECT_EQ(response->size(), 0) << cached;
    EXPECT_FALSE(QFileInfo::exists(KSHttpManager::cacheFileOf(urlOf("/endless"), QStringLiteral("plugindownload"))));
    EXPECT_EQ(partialFiles(), std::vector<std::string> {}) << cached;
  }
}

// Redirects are followed as far as they are no less safe, each hop read like the first request.
TEST_F(KSHttpManagerTest, RedirectsAreFollowedWhereTheyAreNoLessSafe) {
  QFile secret(QString::fromStdString(home.path().string()) + QStringLiteral("/secret"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("secret");
  secret.close();
  server.serveFile("/file", "abc");
  server.serveRedirect("/moved", server.baseUrl() + "/file");
  server.serveRedirect("/relative", "/file");
  server.serveRedirect("/twice", "/moved");
  server.serveRedirect("/to-disk", "file://" + secret.fileName().toStdString());
  server.serveRedirect("/to-ftp", "ftp://127.0.0.1/file");
  server.serveRedirect("/loop", "/loop");
  struct Case {
    const char* path;
    bool ok;
  };
  const Case cases[] = {{"/moved", true},    {"/relative", true}, {"/twice", true},
                        {"/to-disk", false}, {"/to-ftp", false},  {"/loop", false}};
  for (const Case& c : cases) {
    KSHttpResponse* response = get(c.path, true);
    EXPECT_EQ(finished(response), c.ok) << c.path;
    EXPECT_EQ(response->data(), QByteArray(c.ok ? "abc" : "")) << c.path;
    EXPECT_EQ(QFileInfo::exists(response->cacheFileName()), c.ok) << c.path;
  }
  const std::vector<ks_testing::RecordedRequest> requests = server.requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.target() == "/loop"; }),
            51);  // the first and 50 hops
}

TEST_F(KSHttpManagerTest, RedirectsGoToHttpOrHttpsAndNeverFromHttpsToHttp) {
  struct Case {
    const char* from;
    const char* to;
    bool followed;
  };
  const Case cases[] = {
      {"http://a.test/", "http://b.test/x", true},   {"http://a.test/", "https://b.test/x", true},
      {"https://a.test/", "https://b.test/x", true}, {"https://a.test/", "http://b.test/x", false},
      {"http://a.test/", "file:///etc/passwd", false}, {"http://a.test/", "ftp://b.test/x", false},
      {"http://a.test/", "data:text/plain,x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KSHttpResponse::mayFollowRedirect(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to))),
              c.followed)
        << c.from << " -> " << c.to;
  }
}

// Qt serves all replies of a network on one thread, which a reply that reads without its bound
// keeps to itself while its server sends faster than the thread takes the bytes (as under
// AddressSanitizer; the request Qt makes for a redirect it follows reads so). A download beside
// an endless one, to the same server, gets its bytes while the endless one still runs.
TEST_F(KSHttpManagerTest, ADownloadGetsItsBytesBesideAnEndlessRedirectedOne) {
  server.setResponse(200);
  server.setDelivery(LoopbackHttpServer::Delivery::Endless);
  server.serveRedirect("/moved", server.baseUrl() + "/endless");
  QPointer<KSHttpResponse> endless = get("/moved", false);
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return endless->size() > 0; }));
  QPointer<KSHttpResponse> beside = get("/beside", false);
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return beside->size() > 0 || endless->isFinished(); }));
  EXPECT_GT(beside->size(), 0);
  EXPECT_FALSE(endless->isFinished());
  delete beside;
  delete endless;
}

// The cache files together stay under their bound: the oldest go first, the newest stays, and
// partial files that no download touched for long are gone too. A download larger than the whole
// bound fails.
TEST_F(KSHttpManagerTest, TheCacheDropsItsOldestFilesBeyondItsBound) {
  home.setEnv("KSHTTP_TEST_MAX_CACHE_BYTES", "2500");
  const QString oldest = KSHttpManager::cacheFileOf(QStringLiteral("http://example.org/1"), QStringLiteral("other"));
  const QString older = KSHttpManager::cacheFileOf(QStringLiteral("http://example.org/2"), QStringLiteral("plugindownload"));
  writeDated(oldest, QByteArray(1000, 'o'), 3 * 3600);
  writeDated(older, QByteArray(1000, 'p'), 2 * 3600);
  const QString abandoned = KSHttpCache::partialFolder() + QStringLiteral("download-abandoned");
  const QString live = KSHttpCache::partialFolder() + QStringLiteral("download-live");
  writeDated(abandoned, QByteArray(10, 'a'), 2 * 3600);
  writeDated(live, QByteArray(10, 'l'), 60);

  server.serveFile("/new", std::string(1000, 'n'));
  KSHttpResponse* response = get("/new", true);
  ASSERT_TRUE(finished(response));
  EXPECT_FALSE(QFileInfo::exists(oldest));
  EXPECT_TRUE(QFileInfo::exists(older));
  EXPECT_TRUE(QFileInfo::exists(response->cacheFileName()));
  EXPECT_FALSE(QFileInfo::exists(abandoned));
  EXPECT_TRUE(QFileInfo::exists(live));

  // A download larger than the whole bound fails; one that fits takes the room of the older files.
  home.setEnv("KSHTTP_TEST_MAX_CACHE_BYTES", "500");
  server.serveFile("/big", std::string(600, 'b'));
  response = get("/big", true);
  EXPECT_FALSE(finished(response));
  EXPECT_FALSE(QFileInfo::exists(KSHttpManager::cacheFileOf(urlOf("/big"), QStringLiteral("plugindownload"))));
  server.serveFile("/fits", std::string(400, 'f'));
  response = get("/fits", true);
  ASSERT_TRUE(finished(response));
  EXPECT_FALSE(QFileInfo::exists(older));
  EXPECT_FALSE(QFileInfo::exists(KSHttpManager::cacheFileOf(urlOf("/new"), QStringLiteral("plugindownload"))));
  EXPECT_EQ(response->data(), QByteArray(400, 'f'));
  EXPECT_TRUE(QFileInfo::exists(response->cacheFileName()));
}

// Six endless downloads at once, each allowed far more than the cache's bound: their partial files
// count, so the cache never takes more than its bound. An old cache file goes first to make room,
// every download fails once its bytes would cross the bound, and what they held is free again.
TEST_F(KSHttpManagerTest, EndlessDownloadsAtOnceKeepTheCacheWithinItsBound) {
  constexpr int kDownloads = 6;
  constexpr qint64 kBound = 4 << 20;
  home.setEnv("KSHTTP_TEST_MAX_CACHE_BYTES", std::to_string(kBound));
  home.setEnv("KSHTTP_TEST_MAX_RESPONSE_BYTES", std::to_string(4 * kBound));
  const QString old = KSHttpManager::cacheFileOf(QStringLiteral("http://example.org/old"), QStringLiteral("plugindownload"));
  writeDated(old, QByteArray(1 << 20, 'o'), 3600);
  server.setResponse(200);
  server.setDelivery(LoopbackHttpServer::Delivery::Endless);

  qint64 peak = 0;
  for (int i = 0; i < kDownloads; ++i) {
    KSHttpResponse* response = get("/endless/" + std::to_string(i), i % 2 == 0);
    QObject::connect(response, &KSHttpResponse::readyToRead, [&peak] { peak = std::max(peak, cacheBytesOnDisk()); });
  }
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return receiver.done == kDownloads; }, std::chrono::minutes(2)));
  EXPECT_EQ(receiver.succeeded, 0);
  EXPECT_LE(peak, kBound);
  EXPECT_GT(peak, kBound / 2);  // the downloads did fill the cache
  EXPECT_FALSE(QFileInfo::exists(old));
  EXPECT_EQ(partialFiles(), std::vector<std::string> {});

  // A download as large as the whole bound fits only when the failed ones hold nothing of it.
  server.setResponse(200, std::string(kBound, 'w'));
  server.setDelivery(LoopbackHttpServer::Delivery::Whole);
  KSHttpResponse* whole = get("/whole", true);
  ASSERT_TRUE(finished(whole));
  EXPECT_EQ(whole->size(), kBound);
  EXPECT_LE(cacheBytesOnDisk(), kBound);
}

}  // namespace

#include "KSHttpManagerTest.moc"
