#include "ksutility/KsFileExist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(KsFileExistTest, OnlyFilesExistAndLinksAreFollowed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("a.txt"));
  QFile(file).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::link(file, dir.filePath(QStringLiteral("toFile"))));
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("dangling"))));
  EXPECT_TRUE(KsUtility::ufile::FileExist(file));
  EXPECT_TRUE(KsUtility::ufile::FileExist(dir.filePath(QStringLiteral("toFile"))));
  EXPECT_FALSE(KsUtility::ufile::FileExist(dir.filePath(QStringLiteral("dangling"))));
  EXPECT_FALSE(KsUtility::ufile::FileExist(dir.path()));
  EXPECT_FALSE(KsUtility::ufile::FileExist(dir.filePath(QStringLiteral("missing"))));
  EXPECT_FALSE(KsUtility::ufile::FileExist(QString()));
}

}  // namespace
