// "HttpDownloader" against a real HTTP server on 127.0.0.1.

#include "support/ScriptAddonFixture.h"
#include "testing/LoopbackHttpServer.h"

#include <QFile>

using namespace extenda_test;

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

}  // namespace
