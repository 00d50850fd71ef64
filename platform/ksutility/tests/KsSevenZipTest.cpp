/*
 * Tests for the 7z helpers. Zip7zToMemory and UnZip7zToMemory must round-trip names and bytes, and
 * input that is not an archive must yield Damaged. UnZip7zToFolder must write entries into the
 * folder and refuse names that climb out, absolute or drive paths, symlinks and fifos. Both
 * unpackers must stop at a byte bound summed over all entries. Archives with unusual entries come
 * from archiveWith, which uses libarchive directly, and from ZeroBomb, so the names under test are
 * in the archive exactly as written.
 */
#include "ksutility/KsSevenZip.h"
#include "support/ZeroBomb.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using KsUtility::zip::MemoryEntries;
using KsUtility::zip::UnpackResult;

// 1 TiB, far above any archive here, so this bound never triggers.
constexpr qint64 kNoBound = 1LL << 40;
constexpr qint64 kMiB = 1 << 20;

// An archive with one entry of the given type (and link target), written straight with libarchive.
QByteArray archiveWith(const char* name, mode_t type, const char* linkTarget = nullptr) {
  // Writes into a fixed 64 KiB buffer; used receives the archive's byte count, and the buffer is
  // cut to that size at the end. A plain 2-byte "ok.txt" comes first, so every archive holds one
  // ordinary entry before the entry under test.
  archive* a = archive_write_new();
  archive_write_set_format_7zip(a);
  QByteArray buffer(64 * 1024, '\0');
  size_t used = 0;
  archive_write_open_memory(a, buffer.data(), static_cast<size_t>(buffer.size()), &used);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "ok.txt");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_size(entry, 2);
  archive_write_header(a, entry);
  archive_write_data(a, "ok", 2);
  // Clearing resets the entry, so the second header carries only the fields set below.
  archive_entry_clear(entry);
  archive_entry_set_pathname(entry, name);
  archive_entry_set_filetype(entry, type);
  if (linkTarget) archive_entry_set_symlink(entry, linkTarget);
  // Only regular files carry data; every other type gets size 0 and no archive_write_data call.
  archive_entry_set_size(entry, type == AE_IFREG ? 3 : 0);
  archive_write_header(a, entry);
  if (type == AE_IFREG) archive_write_data(a, "bad", 3);
  archive_entry_free(entry);
  archive_write_close(a);
  archive_write_free(a);
  buffer.resize(static_cast<int>(used));
  return buffer;
}

QStringList treeOf(const QString& folder) {
  QStringList entries;
  // Lists every entry under folder, hidden and system ones included, down through subfolders. Each
  // entry is a path relative to folder, and the list is sorted so comparisons do not depend on
  // iteration order.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) entries << QDir(folder).relativeFilePath(it.next());
  entries.sort();
  return entries;
}

TEST(KsSevenZipTest, MemoryRoundTripKeepsNamesAndBytes) {
  const MemoryEntries entries {
      qMakePair(QStringLiteral("toc"), QByteArray("<xmltoc/>")),
      qMakePair(QStringLiteral("ui/\xe4\xb8\xbb.xml"), QByteArray(100000, 'x')),
      qMakePair(QStringLiteral("empty"), QByteArray()),
  };
  QByteArray archive;
  ASSERT_TRUE(KsUtility::zip::Zip7zToMemory(entries, archive));
  MemoryEntries out;
  ASSERT_EQ(KsUtility::zip::UnZip7zToMemory(archive, out, kNoBound), UnpackResult::Complete);
  ASSERT_EQ(out.size(), entries.size());
  for (const auto& entry : entries) {
    EXPECT_TRUE(out.contains(entry)) << entry.first.toStdString();  // the writer may store empty files last
  }
}

TEST(KsSevenZipTest, DamagedArchiveKeepsWhatWasRead) {
  MemoryEntries out;
  // Bytes that are not an archive yield Damaged and store nothing.
  EXPECT_EQ(KsUtility::zip::UnZip7zToMemory(QByteArray("no archive"), out, kNoBound), UnpackResult::Damaged);
  EXPECT_TRUE(out.isEmpty());
  QByteArray archive;
  ASSERT_TRUE(KsUtility::zip::Zip7zToMemory({qMakePair(QStringLiteral("a"), QByteArray(5000, 'a'))}, archive));
  // Half an archive also yields Damaged. out is not checked here, because what was read before the
  // damage may be kept.
  EXPECT_EQ(KsUtility::zip::UnZip7zToMemory(archive.left(archive.size() / 2), out, kNoBound), UnpackResult::Damaged);
}

TEST(KsSevenZipTest, UnpacksIntoTheFolder) {
  QTemporaryDir dir;
  QByteArray archive;
  ASSERT_TRUE(KsUtility::zip::Zip7zToMemory({qMakePair(QStringLiteral("a/b.txt"), QByteArray("b")),
                                             qMakePair(QStringLiteral("c.txt"), QByteArray("c"))},
                                            archive));
  QString error;
  ASSERT_TRUE(KsUtility::zip::UnZip7zToFolder(archive, dir.path(), kNoBound, &error)) << error.toStdString();
  EXPECT_EQ(treeOf(dir.path()), (QStringList {QStringLiteral("a"), QStringLiteral("a/b.txt"), QStringLiteral("c.txt")}));
}

struct Refused {
  const char* name;
  mode_t type;
  const char* link;
};

TEST(KsSevenZipTest, RefusesEntriesThatReachOutsideOrAreNotPlainFiles) {
  const Refused cases[] = {
      {"../up.txt", AE_IFREG, nullptr},
      {"a/../../up.txt", AE_IFREG, nullptr},
      {"a\\..\\..\\up.txt", AE_IFREG, nullptr},
      {"/abs.txt", AE_IFREG, nullptr},
      {"C:/drive.txt", AE_IFREG, nullptr},
      {"link", AE_IFLNK, "/etc/passwd"},
      {"fifo", AE_IFIFO, nullptr},
  };
  for (const Refused& c : cases) {
    // Each case unpacks into parent/inner, so an entry that climbs out by one level would land in
    // parent, where treeOf sees it.
    QTemporaryDir parent;
    const QString folder = parent.path() + QStringLiteral("/inner");
    QDir().mkpath(folder);
    const QByteArray archive = archiveWith(c.name, c.type, c.link);
    MemoryEntries stored;
    // For regular files the memory unpacker keeps the second entry's name verbatim. That shows the
    // refusal below comes from the folder unpacker, not from the writer changing the name.
    KsUtility::zip::UnZip7zToMemory(archive, stored, kNoBound);
    if (c.type == AE_IFREG) {  // the hostile name really is in the archive
      ASSERT_EQ(stored.size(), 2) << c.name;
      EXPECT_EQ(stored[1].first, QString::fromLatin1(c.name));
    }
    QString error;
    EXPECT_FALSE(KsUtility::zip::UnZip7zToFolder(archive, folder, kNoBound, &error)) << c.name;
    EXPECT_FALSE(error.isEmpty()) << c.name;
    // No path containing "up" may appear anywhere under parent, so nothing escaped.
    EXPECT_EQ(treeOf(parent.path()).filter(QStringLiteral("up")), QStringList()) << c.name;
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/link"))) << c.name;
  }
}

// Bombs of zeros against a 4 MiB bound: the bound holds across entries, on the bytes as they inflate.
TEST(KsSevenZipTest, UnpackingStopsOnceTheEntriesPassTheBound) {
  struct Case {
    int entries;
    qint64 bytesEach;
    bool fits;
  };
  // Against a 4 MiB bound: 8 MiB in one entry, and 8 x 1 MiB spread across entries, both fail. 4 x
  // 1 MiB sits exactly at the bound and fits. One entry of 4 MiB + 1 byte fails.
  const Case cases[] = {{1, 8 * kMiB, false}, {8, kMiB, false}, {4, kMiB, true}, {1, 4 * kMiB + 1, false}};
  for (const Case& c : cases) {
    const QByteArray bomb = ks_test_bombs::ZeroBomb(c.entries, c.bytesEach);
    ASSERT_FALSE(bomb.isEmpty());
    ASSERT_LT(bomb.size(), 64 * 1024) << "a bomb: small packed, large unpacked";

    MemoryEntries out;
    EXPECT_EQ(KsUtility::zip::UnZip7zToMemory(bomb, out, 4 * kMiB), c.fits ? UnpackResult::Complete : UnpackResult::TooLarge)
        << c.entries << " x " << c.bytesEach;
    // On TooLarge the memory result holds no entries at all, not even those read before the bound
    // was passed.
    EXPECT_EQ(out.size(), c.fits ? c.entries : 0);

    QTemporaryDir dir;
    QString error;
    EXPECT_EQ(KsUtility::zip::UnZip7zToFolder(bomb, dir.path(), 4 * kMiB, &error), c.fits) << error.toStdString();
    qint64 written = 0;
    // Sums the sizes of top-level files only, with no Subdirectories flag; ZeroBomb names contain
    // no folders.
    for (QDirIterator it(dir.path(), QDir::Files); it.hasNext();) written += QFileInfo(it.next()).size();
    // Even when unpacking is refused, the bytes already on disk stay within the bound.
    EXPECT_LE(written, 4 * kMiB) << "nothing is written past the bound";
  }
}

}  // namespace
