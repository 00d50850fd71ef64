/*
 * Tests KsUpdateInstaller directly on 7z archives built in memory inside a temporary home. The
 * tests cover a fresh install with its mark file and command log, entries that climb out of the
 * target, a bound on unpacked size, merging into an existing folder, clashes with existing files
 * or links, storing a download onto a file, and a relative target. Most tests compare the whole
 * tree afterwards, which shows that a failed install leaves nothing behind.
 */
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

// Well formed but not the archives' digest; the installer accepts it and uses it only for the mark
// file name.
const QString kMd5 = QStringLiteral("00112233445566778899aabbccddeeff");

QByteArray archiveOf(const KsUtility::zip::MemoryEntries& entries) {
  QByteArray archive;
  KsUtility::zip::Zip7zToMemory(entries, archive);
  return archive;
}

QStringList treeOf(const QString& folder) {
  QStringList entries;
  // Lists nested entries too, and the sorted relative paths make comparisons independent of
  // directory order.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) entries << QDir(folder).relativeFilePath(it.next());
  entries.sort();
  return entries;
}

class KsUpdateInstallerTest : public ::testing::Test {
 protected:
  // Inside the temporary home, so each test starts without an add-ons folder.
  QString root() const { return QString::fromStdString(home.path().string()) + QStringLiteral("/addons"); }
  ks_testing::TempHome home;
};

TEST_F(KsUpdateInstallerTest, InstallsThePackageThenWritesTheMarkFile) {
  KsUpdateInstaller installer(root() + QStringLiteral("/20001/v3/"), kMd5, QStringLiteral("PRECOPY|/app/Microsoft.VC90.CRT/>x|"));
  std::vector<QString> lines;
  // The previous sink is put back afterwards, so the capture covers only this install.
  const auto previous = ksbase::setLogSink([&lines](const ksbase::KsLogRecord& r) { lines.push_back(r.text); });
  QString error;
  const bool ok = installer.install(archiveOf({qMakePair(QStringLiteral("20001"), QByteArray("package")),
                                               qMakePair(QStringLiteral("res/a.txt"), QByteArray("a"))}),
                                    &error);
  ksbase::setLogSink(previous);
  ASSERT_TRUE(ok) << error.toStdString();
  // The installer makes both target folders, the entries sit inside v3, and the mark file is "~"
  // followed by the digest text.
  EXPECT_EQ(treeOf(root()), (QStringList {QStringLiteral("20001"), QStringLiteral("20001/v3"), QStringLiteral("20001/v3/20001"),
                                          QStringLiteral("20001/v3/res"), QStringLiteral("20001/v3/res/a.txt"),
                                          QStringLiteral("20001/v3/~") + kMd5}));
  ASSERT_EQ(lines.size(), 1u);
  // The command text comes back in exactly one log line.
  EXPECT_TRUE(lines[0].contains(QStringLiteral("/app/Microsoft.VC90.CRT/>x")));
}

TEST_F(KsUpdateInstallerTest, FailedInstallLeavesNoPartOfThePackage) {
  KsUpdateInstaller installer(root() + QStringLiteral("/20001/v3/"), kMd5, QString());
  QString error;
  // The entry climbs three levels out of v3; the install fails, and only the "20001" folder that
  // was made for the target is left, with no v3 in it.
  EXPECT_FALSE(installer.install(archiveOf({qMakePair(QStringLiteral("20001"), QByteArray("package")),
                                            qMakePair(QStringLiteral("../../../outside.txt"), QByteArray("x"))}),
                                 &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(treeOf(root()), QStringList {QStringLiteral("20001")});
  // Data that is not an archive also fails and leaves the same tree.
  EXPECT_FALSE(installer.install(QByteArray("not an archive"), &error));
  EXPECT_EQ(treeOf(root()), QStringList {QStringLiteral("20001")});
}

TEST_F(KsUpdateInstallerTest, APackageThatUnpacksPastTheBoundInstallsNothing) {
  // A bound of 4 MiB; with the same builder, 3 pieces of half the bound fail and 2 succeed, so the
  // sum is checked against the bound.
  constexpr qint64 kBound = 4 << 20;
  KsUpdateInstaller installer(root() + QStringLiteral("/20001/v3/"), kMd5, QString(), kBound);
  QString error;
  EXPECT_FALSE(installer.install(ks_test_bombs::ZeroBomb(3, kBound / 2), &error));
  // The error names the bound that was passed.
  EXPECT_TRUE(error.contains(QStringLiteral("more than"))) << error.toStdString();
  EXPECT_EQ(treeOf(root()), QStringList {QStringLiteral("20001")});
  EXPECT_TRUE(installer.install(ks_test_bombs::ZeroBomb(2, kBound / 2), &error)) << error.toStdString();
}

// An existing folder (the user's, or an earlier broken attempt's) takes the package in and keeps
// everything else; the mark file comes last.
TEST_F(KsUpdateInstallerTest, AnExistingFolderTakesTheEntriesInAndKeepsItsOtherFiles) {
  const QString target = root() + QStringLiteral("/user");
  QDir().mkpath(target + QStringLiteral("/res/mine"));
  // An existing target with a file and a folder of the user's, and a res/a.txt that the package
  // replaces.
  QFile(target + QStringLiteral("/keep.txt")).open(QIODevice::WriteOnly);
  QFile old(target + QStringLiteral("/res/a.txt"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  KsUpdateInstaller installer(target + QLatin1Char('/'), kMd5, QString());
  QString error;
  ASSERT_TRUE(installer.install(archiveOf({qMakePair(QStringLiteral("res/a.txt"), QByteArray("new")),
                                           qMakePair(QStringLiteral("res/b/c.txt"), QByteArray("c"))}),
                                &error))
      << error.toStdString();
  EXPECT_EQ(treeOf(target), (QStringList {QStringLiteral("keep.txt"), QStringLiteral("res"), QStringLiteral("res/a.txt"),
                                          QStringLiteral("res/b"), QStringLiteral("res/b/c.txt"), QStringLiteral("res/mine"),
                                          QStringLiteral("~") + kMd5}));
  QFile replaced(target + QStringLiteral("/res/a.txt"));
  ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
  EXPECT_EQ(replaced.readAll(), QByteArray("new"));
  // The fresh folder the entries were unpacked into is gone after the merge.
  EXPECT_EQ(treeOf(root()).filter(QStringLiteral(".part-")), QStringList());
}

TEST_F(KsUpdateInstallerTest, AFileWhereAFolderIsLeavesTheTargetAsItWas) {
  const QString target = root() + QStringLiteral("/user");
  QDir().mkpath(target + QStringLiteral("/res"));
  QDir().mkpath(target + QStringLiteral("/elsewhere"));
  // A link inside the target that points to a folder beside it.
  ASSERT_TRUE(QFile::link(target + QStringLiteral("/elsewhere"), target + QStringLiteral("/linked")));
  const QStringList before = treeOf(root());
  KsUpdateInstaller installer(target + QLatin1Char('/'), kMd5, QString());
  QString error;
  // First case: an entry named "res" where a folder exists. Second: an entry that would be written
  // through the link.
  const KsUtility::zip::MemoryEntries clashes[] = {
      {qMakePair(QStringLiteral("first.txt"), QByteArray("1")), qMakePair(QStringLiteral("res"), QByteArray("a file"))},
      {qMakePair(QStringLiteral("first.txt"), QByteArray("1")), qMakePair(QStringLiteral("linked/x.txt"), QByteArray("x"))},
  };
  for (const auto& entries : clashes) {
    EXPECT_FALSE(installer.install(archiveOf(entries), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("clash"))) << error.toStdString();
    // first.txt is missing too, so a clash is found before anything is moved in.
    EXPECT_EQ(treeOf(root()), before);
  }
  // A target that is a link to a folder is not entered either.
  KsUpdateInstaller throughLink(target + QStringLiteral("/linked/"), kMd5, QString());
  // The link target itself is refused, and nothing appears in the folder it points to.
  EXPECT_FALSE(throughLink.install(archiveOf({qMakePair(QStringLiteral("x.txt"), QByteArray("x"))}), &error));
  EXPECT_EQ(treeOf(root()), before);
}

TEST_F(KsUpdateInstallerTest, StoringRenamesTheDownloadOntoTheFile) {
  const QString folder = root() + QStringLiteral("/store");
  const auto download = [&folder](const QByteArray& bytes) {
    // Named like a task's download, in the same folder as the file it replaces.
    const QString path = folder + QStringLiteral("/file.bin.download-1");
    QDir().mkpath(folder);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
  };
  QString error;
  ASSERT_TRUE(KsUpdateInstaller::storeFile(download("first"), folder + QStringLiteral("/file.bin"), &error)) << error.toStdString();
  // A second store replaces the file that the first one made.
  ASSERT_TRUE(KsUpdateInstaller::storeFile(download("second"), folder + QStringLiteral("/file.bin"), &error));
  QFile stored(folder + QStringLiteral("/file.bin"));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), QByteArray("second"));
  // Only the stored file remains; both downloads were renamed away.
  EXPECT_EQ(treeOf(folder), QStringList {QStringLiteral("file.bin")});

  // A link of the target's name is replaced, never followed.
  const QString outside = QString::fromStdString(home.path().string()) + QStringLiteral("/outside.txt");
  QFile victim(outside);
  ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
  victim.write("keep");
  victim.close();
  // A link named like the target that points to a file outside the folder.
  ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link.bin")));
  ASSERT_TRUE(KsUpdateInstaller::storeFile(download("stored"), folder + QStringLiteral("/link.bin"), &error));
  EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/link.bin")).isSymLink());
  ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
  // The outside file keeps its bytes, because the link itself was replaced.
  EXPECT_EQ(victim.readAll(), QByteArray("keep"));

  // Refused targets keep what they were, and the download goes.
  QDir().mkpath(folder + QStringLiteral("/deep"));
  // A relative path, an existing folder and a name that ends with '/' are all refused.
  for (const QString& refused : {QStringLiteral("relative.bin"), folder + QStringLiteral("/deep"), folder + QStringLiteral("/name/")}) {
    EXPECT_FALSE(KsUpdateInstaller::storeFile(download("x"), refused, &error)) << refused.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative.bin")));
  // No download file is left from the three refused stores.
  EXPECT_EQ(treeOf(folder), (QStringList {QStringLiteral("deep"), QStringLiteral("file.bin"), QStringLiteral("link.bin")}));
}

TEST_F(KsUpdateInstallerTest, RelativeTargetIsRefused) {
  KsUpdateInstaller installer(QStringLiteral("20001/v3/"), kMd5, QString());
  QString error;
  EXPECT_FALSE(installer.install(archiveOf({qMakePair(QStringLiteral("20001"), QByteArray("p"))}), &error));
  // Nothing is created relative to the working folder.
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("20001")));
}

}  // namespace
