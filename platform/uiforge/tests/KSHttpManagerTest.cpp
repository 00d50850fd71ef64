#include "support/UiTestSupport.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "uiforge/KSHttpManager.h"
#include "uiforge/KSHttpResponse.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>

using namespace uiforge_test;

namespace {

// Counts what a response tells its receiver.
class Receiver : public QObject {
  Q_OBJECT

 public:
  int done { 0 };
  bool ok { false };

 public slots:
  void onDone(bool success) {
    ++done;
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
  delete response;
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(receiver.done, 0);
}

}  // namespace

#include "KSHttpManagerTest.moc"
