/*
 * Tests the resource handler that serves add-on files named "*<id>/<path>", or "?<id>/<path>" for
 * a built-in folder, from the signed package of a folder registered for that id. install writes
 * the package into a fresh folder under the temporary home and registers it with addAddonFolder.
 * TearDown unregisters every id and clears the handler's caches, because the handler is a
 * singleton shared by all tests. The tests cover the accepted name forms, loading data, XML and
 * pixmaps, the bounded pixmap cache, dropping caches through KsAddonHelper::deleteAddonCache, and
 * the manager installing the handler into the resource loader.
 */
#include "addonmanager/KsAddonHelper.h"
#include "addonmanager/KsAddonManager.h"
#include "addonmanager/KsAddonResourceHandler.h"
#include "support/TestSupport.h"
#include "testing/TempHome.h"
#include "uiforge/DuiResourceLoader.h"
#include "uiforge/KSXmlDocument.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace extenda_test;

namespace {

// A 2×2 PNG whose red channel is the shade, so each index from 0 to 100 gives different image
// bytes.
QByteArray pngOf(int shade) {
  QImage image(2, 2, QImage::Format_ARGB32);
  image.fill(QColor(shade, 0, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

class AddonResourceHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeVerifyKeys({testKey(0).publicPkcs1Pem});
  }
  void TearDown() override {
    // Unregisters the ids and empties the caches so that no image or data cached here is served in
    // a later test.
    for (uint id : registered) handler->removeAddonFolder(id);
    handler->clearCaches();
  }

  // Installs a package for the id in a fresh folder and tells the handler about it.
  QString install(uint id, const QString& sub, const KsUtility::zip::MemoryEntries& entries) {
    const QString dir = QString::fromStdString(home.path().string()) + QLatin1Char('/') + sub;
    // The package file is named after the id, inside the folder that is then registered for it.
    writeFile(dir + QString::number(id), makePackage(entries, testKey(0).privatePem));
    handler->addAddonFolder(id, dir);
    registered << id;
    return dir;
  }

  ks_testing::TempHome home;
  KsAddonResourceHandler* handler = KsAddonResourceHandler::instance();
  QList<uint> registered;
  LogCapture log;
};

TEST_F(AddonResourceHandlerTest, SlashAndBackslashNamesReadTheSameEntry) {
  install(30001, QStringLiteral("a/30001/v1/"), sampleEntries());
  QByteArray slash;
  QByteArray backslash;
  EXPECT_TRUE(handler->loadData(QStringLiteral("*30001/ui/main.xml"), slash));
  // Backslash separators after the id reach the same entry as forward slashes.
  EXPECT_TRUE(handler->loadData(QStringLiteral("*30001\\ui\\main.xml"), backslash));
  EXPECT_EQ(slash, backslash);
  EXPECT_TRUE(slash.startsWith("<window>"));
  KSXmlDocument doc;
  EXPECT_TRUE(handler->loadXml(QStringLiteral("*30001/ui/main.xml"), doc));
  // The title text is compared as UTF-8, so the XML loader must keep the document's encoding
  // intact.
  EXPECT_EQ(doc.elementText(QStringLiteral("window/title")), QString::fromUtf8("\xe4\xbd\xa0\xe5\xa5\xbd"));
  QPixmap pixmap;
  EXPECT_TRUE(handler->loadPixmap(QStringLiteral("*30001/img/red.png"), pixmap));
  EXPECT_EQ(pixmap.size(), QSize(4, 3));
  EXPECT_TRUE(handler->exists(QStringLiteral("*30001/main.js")));
  EXPECT_FALSE(handler->exists(QStringLiteral("*30001/nothing.js")));
}

TEST_F(AddonResourceHandlerTest, BuiltInPrefixReadsTheSameFolder) {
  install(20, QStringLiteral("program/addons/20/"), sampleEntries());
  QByteArray star;
  QByteArray question;
  EXPECT_TRUE(handler->loadData(QStringLiteral("*20/main.js"), star));
  // For id 20, installed under program/addons, "?" reads the same folder as "*".
  EXPECT_TRUE(handler->loadData(QStringLiteral("?20/main.js"), question));
  EXPECT_EQ(star, question);
}

TEST_F(AddonResourceHandlerTest, OtherNamesAreNotAnswered) {
  install(30002, QStringLiteral("b/30002/v1/"), sampleEntries());
  QByteArray bytes;
  // Refused in turn: an empty name, a bare prefix, no prefix, an unknown prefix, a Qt resource
  // path, an unregistered id, and a non-numeric id.
  for (const char* name : {"", "*", "30002/main.js", "#30002/main.js", ":/theme/x.png", "*30003/main.js", "*abc/main.js"}) {
    EXPECT_FALSE(handler->loadData(QString::fromLatin1(name), bytes)) << name;
  }
}

TEST_F(AddonResourceHandlerTest, RemovedFolderFailsWithoutReadingTheCache) {
  install(30004, QStringLiteral("c/30004/v1/"), sampleEntries());
  handler->removeAddonFolder(30004);
  QByteArray bytes;
  EXPECT_FALSE(handler->loadData(QStringLiteral("*30004/main.js"), bytes));
  // The removed folder is refused before the package cache is asked, so neither the cache nor
  // verification writes to the log.
  EXPECT_FALSE(log.contains(QStringLiteral("cache can't be found")));
  EXPECT_FALSE(log.contains(QStringLiteral("verify addon")));
}

TEST_F(AddonResourceHandlerTest, NonImageFailsLoadPixmap) {
  install(30005, QStringLiteral("d/30005/v1/"), sampleEntries());
  QPixmap pixmap;
  EXPECT_FALSE(handler->loadPixmap(QStringLiteral("*30005/main.js"), pixmap));
  // A failed decode leaves the output pixmap null.
  EXPECT_TRUE(pixmap.isNull());
}

TEST_F(AddonResourceHandlerTest, HundredAndFirstImageEvictsTheLeastRecentlyUsedUnsharedOne) {
  KsUtility::zip::MemoryEntries entries;
  // Indices 0 to 100 give 101 images, one more than the cache keeps.
  for (int i = 0; i <= 100; ++i) entries << qMakePair(QStringLiteral("i/%1.png").arg(i), pngOf(i));
  install(30006, QStringLiteral("e/30006/v1/"), entries);
  QPixmap kept;
  // Image 0 is loaded first, so it is the least recently used. `kept` holds a copy, which keeps
  // image 0 shared when image 100 forces an eviction.
  ASSERT_TRUE(handler->loadPixmap(QStringLiteral("*30006/i/0.png"), kept));  // the oldest, but in use
  for (int i = 1; i < 100; ++i) {
    QPixmap p;
    ASSERT_TRUE(handler->loadPixmap(QStringLiteral("*30006/i/%1.png").arg(i), p));
  }
  QPixmap last;
  ASSERT_TRUE(handler->loadPixmap(QStringLiteral("*30006/i/100.png"), last));
  // Without the folder, only cached images still load.
  handler->removeAddonFolder(30006);
  QPixmap p;
  // Image 0 survives because it was shared. Image 1, the least recently used unshared image, was
  // evicted. Image 2 and image 100 still come from the cache.
  EXPECT_TRUE(handler->loadPixmap(QStringLiteral("*30006/i/0.png"), p));
  EXPECT_FALSE(handler->loadPixmap(QStringLiteral("*30006/i/1.png"), p));
  EXPECT_TRUE(handler->loadPixmap(QStringLiteral("*30006/i/2.png"), p));
  EXPECT_TRUE(handler->loadPixmap(QStringLiteral("*30006/i/100.png"), p));
}

TEST_F(AddonResourceHandlerTest, DeleteAddonCacheDropsTheCachesOfTheAddonId) {
  const QString v3 = install(30007, QStringLiteral("f/30007/v3/"), sampleEntries());
  QByteArray bytes;
  ASSERT_TRUE(handler->loadData(QStringLiteral("*30007/main.js"), bytes));
  handler->removeAddonFolder(30007);
  ASSERT_TRUE(handler->loadData(QStringLiteral("*30007/main.js"), bytes));  // still cached
  // The id is taken from the version folder's path, f/30007/v3/. Dropping its caches makes the
  // data unreadable, since the folder is already unregistered.
  EXPECT_TRUE(KsAddonHelper::deleteAddonCache(v3));
  EXPECT_FALSE(handler->loadData(QStringLiteral("*30007/main.js"), bytes));

  const QString builtIn = install(20, QStringLiteral("program/addons/20/"), sampleEntries());
  ASSERT_TRUE(handler->loadData(QStringLiteral("?20/main.js"), bytes));
  handler->removeAddonFolder(20);
  // The built-in path program/addons/20/ clears the caches read through "?20" in the same way.
  EXPECT_TRUE(KsAddonHelper::deleteAddonCache(builtIn));
  EXPECT_FALSE(handler->loadData(QStringLiteral("?20/main.js"), bytes));
}

TEST_F(AddonResourceHandlerTest, DeleteAddonCacheWithoutSeparatorFails) {
  // A path with no separator yields no id. The call fails and logs "index error" with the path.
  EXPECT_FALSE(KsAddonHelper::deleteAddonCache(QStringLiteral("30007")));
  EXPECT_TRUE(log.contains(QStringLiteral("index error: path=30007")));
}

TEST_F(AddonResourceHandlerTest, ManagerInstallsTheHandlerIntoTheLoader) {
  // Building the manager, with null services, is enough to install the singleton handler into the
  // global resource loader.
  KsAddonManager manager(nullptr, comptr<IChannel>(), nullptr);
  EXPECT_TRUE(getResourceLoader()->isInstalled(handler));
  install(30008, QStringLiteral("g/30008/v1/"), sampleEntries());
  QByteArray bytes;
  EXPECT_TRUE(getResourceLoader()->loadData(QStringLiteral("*30008/main.js"), bytes));
  EXPECT_EQ(bytes, QByteArray("function main() {}"));
}

}  // namespace
