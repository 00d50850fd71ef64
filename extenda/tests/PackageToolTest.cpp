// The package writer program, run as a real process, makes packages the framework accepts.

#include "addonmanager/KsAddonMemCache.h"
#include "addonmanager/KsAddonPackage.h"
#include "support/TestSupport.h"
#include "testing/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace extenda_test;

namespace {

// Runs the packing tool as a real process and checks its exit codes. It also checks that the cache
// reads a script from the package the tool writes, and that the tool's archive holds one entry
// named by the id.
TEST(PackageToolTest, WritesPackagesAndDownloadArchivesTheCacheAccepts) {
  ks_testing::TempHome home;
  const QString dir = QString::fromStdString(home.path().string());
  // The cache is given key 1's public key, so packages signed with key 1's private key are the
  // ones it accepts.
  writeVerifyKeys({testKey(1).publicPkcs1Pem});
  writeFile(dir + QStringLiteral("/key.pem"), testKey(1).privatePem);
  writeFile(dir + QStringLiteral("/toc.xml"), QByteArray("<xmltoc><toc><version>1</version></toc></xmltoc>"));
  writeFile(dir + QStringLiteral("/main.js"), QByteArray("function main() {}"));

  ASSERT_EQ(runPackTool({dir + QStringLiteral("/key.pem"), dir + QStringLiteral("/pkg/30009"), QStringLiteral("toc=") + dir + QStringLiteral("/toc.xml"),
                     QStringLiteral("ui/main.js=") + dir + QStringLiteral("/main.js")}),
            1);  // the output folder does not exist yet
  // Writing a file under pkg gives the tool an existing output folder, so the same call now exits
  // 0.
  writeFile(dir + QStringLiteral("/pkg/placeholder"), QByteArray());
  ASSERT_EQ(runPackTool({dir + QStringLiteral("/key.pem"), dir + QStringLiteral("/pkg/30009"), QStringLiteral("toc=") + dir + QStringLiteral("/toc.xml"),
                     QStringLiteral("ui/main.js=") + dir + QStringLiteral("/main.js")}),
            0);
  QByteArray script;
  // The tool was given ui/main.js, but the cache is asked for ui\main.js and must return the
  // script's exact bytes.
  EXPECT_TRUE(KsAddonMemCache::instance()->getAddonFile(dir + QStringLiteral("/pkg/"), QStringLiteral("30009"),
                                                        QStringLiteral("ui\\main.js"), false, &script));
  EXPECT_EQ(script, QByteArray("function main() {}"));

  ASSERT_EQ(runPackTool({QStringLiteral("--archive"), QStringLiteral("--id"), QStringLiteral("30009"), dir + QStringLiteral("/key.pem"),
                     dir + QStringLiteral("/download.7z"), QStringLiteral("toc=") + dir + QStringLiteral("/toc.xml")}),
            0);
  QFile archive(dir + QStringLiteral("/download.7z"));
  ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
  KsUtility::zip::MemoryEntries entries;
  // Unpacking is capped at the package size limit and must report Complete, with exactly one entry
  // named 30009.
  ASSERT_EQ(KsUtility::zip::UnZip7zToMemory(archive.readAll(), entries, KsAddonPackage::kMaxUnpackedBytes),
            KsUtility::zip::UnpackResult::Complete);
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].first, QStringLiteral("30009"));

  // A file that is not a key in the key position exits 1, and no arguments at all exits 2.
  EXPECT_EQ(runPackTool({dir + QStringLiteral("/toc.xml"), dir + QStringLiteral("/pkg/x"), QStringLiteral("toc=") + dir + QStringLiteral("/toc.xml")}), 1);
  EXPECT_EQ(runPackTool({}), 2);
}

}  // namespace
