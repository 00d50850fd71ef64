#include "ksupdate/KsUpdateInstaller.h"

#include "ksbase/KsLog.h"
#include "ksutility/KsSevenZip.h"
#include "support/ZeroBomb.h"
#include "testing/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString kMd5 = QStringLiteral("00112233445566778899aabbccddeeff");

QByteArray archiveOf(const KsUtility::zip::MemoryEntries& entries) {
  QByteArray archive;
  KsUtility::zip::Zip7zToMemory(entries, archive);
  return archive;
}

QStringList treeOf(const QString& folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) entries << QDir(folder).relativeFilePath(it.next());
  entries.sort();
  return entries;
}

class KsUpdateInstallerTest : public ::testing::Test {
 protected:
  QString root() const { return QString::fromStdString(home.path().string()) + QStringLiteral("/addons"); }
  ks_testing::TempHome home;
};

TEST_F(KsUpdateInstallerTest, InstallsThePackageThenWritesTheMarkFile) {
  KsUpdateInstaller installer(root() + QStringLiteral("/20001/v3/"), kMd5, QStringLiteral("PRECOPY|/app/Microsoft.VC90.CRT/>x|"));
  std::vector<QString> lines;
  const auto previous = ksbase::setLogSink([&lines](const ksbase::KsLogRecord& r) { lines.push_back(r.text); });
  QString error;
  const bool ok = installer.install(archiveOf({qMakePair(QStringLiteral("20001"), QByteArray("package")),
                                               qMakePair(QStringLiteral("res/a.txt"), QByteArray("a"))}),
                                    &error);
  ksbase::setLogSink(previous);
  ASSERT_TRUE(ok) << error.toStdString();
  EXPECT_EQ(treeOf(root()), (QStringList {QStringLiteral("20001"), QStringLiteral("20001/v3"), QStringLiteral("20001/v3/20001"),
                                          QStringLiteral("20001/v3/res"), QStringLiteral("20001/v3/res/a.txt"),
                                          QStringLiteral("20001/v3/~") + kMd5}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("/app/Microsoft.VC90.CRT/>x")));
}

TEST_F(KsUpdateInstallerTest, FailedInstallLeavesNoPartOfThePackage) {
  KsUpdateInstaller installer(root() + QStringLiteral("/20001/v3/"), kMd5, QString());
  QString error;
  EXPECT_FALSE(installer.install(archiveOf({qMakePair(QStringLiteral("20001"), QByteArray("package")),
                                            qMakePair(QStringLiteral("../../../outside.txt"), QByteArray("x"))}),
                                 &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(treeOf(root()), QStringList {QStringLiteral("20001")});
  EXPECT_FALSE(installer.install(QByteArray("not an archive"), &error));
  EXPECT_EQ(treeOf(root()), QStringList {QStringLiteral("20001")});
}

TEST_F(KsUpdateInstallerTest, APackageThatUnpacksPastTheBoundInstallsNothing) {
  constexpr qint64 kBound = 4 << 20;
  KsUpdateInstaller installer(root() + QStringLiteral("/20001/v3/"), kMd5, QString(), kBound);
  QString error;
  EXPECT_FALSE(installer.install(ks_test_bombs::ZeroBomb(3, kBound / 2), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("more than"))) << error.toStdString();
  EXPECT_EQ(treeOf(root()), QStringList {QStringLiteral("20001")});
  EXPECT_TRUE(installer.install(ks_test_bombs::ZeroBomb(2, kBound / 2), &error)) << error.toStdString();
}

TEST_F(KsUpdateInstallerTest, UnfinishedFolderOfAnEarlierAttemptIsReplaced) {
  const QString target = root() + QStringLiteral("/20001/v3");
  QDir().mkpath(target + QStringLiteral("/stale"));
  KsUpdateInstaller installer(target + QLatin1Char('/'), kMd5, QString());
  QString error;
  ASSERT_TRUE(installer.install(archiveOf({qMakePair(QStringLiteral("20001"), QByteArray("package"))}), &error));
  EXPECT_EQ(treeOf(target), (QStringList {QStringLiteral("20001"), QStringLiteral("~") + kMd5}));
}

TEST_F(KsUpdateInstallerTest, RelativeTargetIsRefused) {
  KsUpdateInstaller installer(QStringLiteral("20001/v3/"), kMd5, QString());
  QString error;
  EXPECT_FALSE(installer.install(archiveOf({qMakePair(QStringLiteral("20001"), QByteArray("p"))}), &error));
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("20001")));
}

}  // namespace
