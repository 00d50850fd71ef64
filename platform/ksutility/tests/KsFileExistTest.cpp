/*
 * Tests for KsUtility::ufile. FileExist is checked against a regular file, a symlink to it, a
 * dangling link, a directory, a missing path and an empty string. WriteAll is checked twice: on a
 * full 64 KiB tmpfs it must fail and give the system's reason, and on a 3 MiB write it must put
 * every byte into the file. Each test works in its own temporary folder or home.
 */
#include "ksutility/KsFileExist.h"
#include "testing/ChildProcess.h"
#include "testing/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

TEST(KsFileExistTest, OnlyFilesExistAndLinksAreFollowed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("a.txt"));
  // Opening for writing creates the file empty; the temporary QFile closes it at the end of the
  // statement.
  QFile(file).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::link(file, dir.filePath(QStringLiteral("toFile"))));
  // The target "gone" is never created, so this link dangles and FileExist must not follow it to a
  // file.
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("dangling"))));
  EXPECT_TRUE(KsUtility::ufile::FileExist(file));
  EXPECT_TRUE(KsUtility::ufile::FileExist(dir.filePath(QStringLiteral("toFile"))));
  EXPECT_FALSE(KsUtility::ufile::FileExist(dir.filePath(QStringLiteral("dangling"))));
  // A directory exists on disk but is not a file, so FileExist must report it as absent.
  EXPECT_FALSE(KsUtility::ufile::FileExist(dir.path()));
  EXPECT_FALSE(KsUtility::ufile::FileExist(dir.filePath(QStringLiteral("missing"))));
  EXPECT_FALSE(KsUtility::ufile::FileExist(QString()));
}

// A file on a full disk: the first write goes part of the way, the rest finds no room, and the
// reason is the system's. Runs in a mount namespace of its own, on a tmpfs of 64 KiB.
TEST(KsFileExistTest, AWriteThatFindsTheDiskFullSaysSo) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting in a private mount namespace needs root";
  ks_testing::TempHome home;
  const std::string disk = (home.path() / "disk").string();
  QDir().mkpath(QString::fromStdString(disk));
  ks_testing::ChildProcess::Options options;
  // Runs between fork and the body: system calls only.
  options.beforeStart = [&] {
    // The mount namespace is unshared and then made private recursively, so the tmpfs mount stays
    // inside the child and does not spread to the host. If any step fails, beforeStart returns
    // false.
    return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("veyo-test", disk.c_str(), "tmpfs", 0, "size=64k") == 0;
  };
  ks_testing::ChildProcess child(
      [&] {
        QFile file(QString::fromStdString(disk) + QStringLiteral("/big.bin"));
        if (!file.open(QIODevice::WriteOnly)) return 2;
        QString why;
        // A 1 MiB write cannot fit on a 64 KiB tmpfs, so WriteAll must return false and put the
        // error text in why.
        const bool written = KsUtility::ufile::WriteAll(&file, QByteArray(1024 * 1024, 'x'), &why);
        // The child reports to the parent as one line, "<0|1> <reason>". The fflush makes the line
        // readable before the child exits.
        std::printf("%d %s\n", written ? 1 : 0, why.toUtf8().constData());
        std::fflush(stdout);
        return 0;
      },
      options);
  const std::optional<std::string> line = child.readLine(std::chrono::seconds(60));
  ASSERT_TRUE(line.has_value());
  // "No space left on device" is the standard strerror text for ENOSPC.
  EXPECT_EQ(*line, "0 No space left on device");
  EXPECT_EQ(child.exitCode(std::chrono::seconds(60)), 0);
}

TEST(KsFileExistTest, WriteAllWritesEveryByte) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("all.bin")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // 3 MiB plus 7 bytes, so the size is not a round number of kibibytes.
  const QByteArray bytes(3 * 1024 * 1024 + 7, 'y');
  QString why;
  EXPECT_TRUE(KsUtility::ufile::WriteAll(&file, bytes, &why)) << why.toStdString();
  file.close();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Reading the file back whole checks that the bytes landed, not only that WriteAll returned
  // true.
  EXPECT_EQ(file.readAll(), bytes);
}

}  // namespace
