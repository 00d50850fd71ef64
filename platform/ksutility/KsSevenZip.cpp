/*
 * Reads and writes 7z archives through libarchive, in memory or into a folder. Each public
 * function holds a Utf8LocaleScope for its whole run, then opens the bytes with open7z or a memory
 * writer. Reading walks entries with archive_read_next_header; readBody pulls each entry's data in
 * 64 KiB blocks and charges them to one budget shared by all entries. Unpacking to a folder passes
 * every name through safeRelativePath and refuses links and special files before writing that
 * entry, stopping at the first refusal.
 */
#include "ksutility/KsSevenZip.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <clocale>
#include <locale.h>
#include <memory>

namespace KsUtility {
namespace zip {
namespace {

// Size of the stack buffer that readBody reads each entry's data into.
constexpr int kReadBlockSize = 64 * 1024;

// Deleters so libarchive objects are freed on every early return.
struct ArchiveReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct ArchiveWriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ReadArchive = std::unique_ptr<archive, ArchiveReadFree>;

// libarchive converts 7z's UTF-16 names through the locale's character set; entry names must not
// depend on the host's locale, so every archive call runs under a UTF-8 locale on this thread.
class Utf8LocaleScope {
 public:
  // The C.UTF-8 locale is made once per process and installed only on the calling thread; if it
  // cannot be made, the thread keeps its locale and m_previous stays null.
  Utf8LocaleScope() {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 != static_cast<locale_t>(nullptr)) m_previous = uselocale(utf8);
  }
  // Restores the thread's earlier locale, and only when the constructor replaced it.
  ~Utf8LocaleScope() {
    if (m_previous != static_cast<locale_t>(nullptr)) uselocale(m_previous);
  }
  // A copy would restore the earlier locale a second time.
  Utf8LocaleScope(const Utf8LocaleScope&) = delete;
  Utf8LocaleScope& operator=(const Utf8LocaleScope&) = delete;

 private:
  // The thread's locale before this scope, or null when nothing was installed.
  locale_t m_previous { static_cast<locale_t>(nullptr) };
};

// Accepts only the 7z format, with any compression filter; the archive reads the QByteArray's
// storage in place, so bytes must outlive it. Null when the bytes do not open.
ReadArchive open7z(const QByteArray& bytes) {
  ReadArchive a(archive_read_new());
  if (!a) return nullptr;
  archive_read_support_format_7zip(a.get());
  archive_read_support_filter_all(a.get());
  if (archive_read_open_memory(a.get(), bytes.constData(), static_cast<size_t>(bytes.size())) != ARCHIVE_OK) {
    return nullptr;
  }
  return a;
}

// 7z stores names in UTF-16; ask for UTF-8 so that the process locale does not matter.
QString entryName(archive_entry* entry) {
  // Tries the UTF-8 name first, then the wide name, then the raw bytes read as UTF-8.
  if (const char* utf8 = archive_entry_pathname_utf8(entry)) return QString::fromUtf8(utf8);
  if (const wchar_t* wide = archive_entry_pathname_w(entry)) return QString::fromWCharArray(wide);
  const char* narrow = archive_entry_pathname(entry);
  return narrow ? QString::fromUtf8(narrow) : QString();
}

// Reads the current entry's data block by block into sink, counting every inflated byte against
// the budget left.
template <typename Sink>
UnpackResult readBody(archive* a, qint64& budget, Sink sink) {
  char block[kReadBlockSize];
  for (;;) {
    const la_ssize_t n = archive_read_data(a, block, sizeof block);
    if (n == 0) return UnpackResult::Complete;
    if (n < 0) return UnpackResult::Damaged;
    budget -= n;
    // The budget is spent before the block reaches sink. With 100 KiB allowed, a first 64 KiB
    // block leaves 36 KiB; the next full block drives it to -28 KiB, and that block is never
    // written.
    if (budget < 0) return UnpackResult::TooLarge;
    if (!sink(block, n)) return UnpackResult::Damaged;
  }
}

// The path to create under the target folder; false when the name reaches outside it. Archives
// made on Windows may separate folders with a backslash.
bool safeRelativePath(const QString& storedName, QString& relative) {
  QString name = storedName;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Backslashes are already slashes here, so "/x", "\x" and drive names such as "C:/x" are refused
  // alike.
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) ||
      (name.size() >= 2 && name.at(1) == QLatin1Char(':'))) {
    return false;
  }
  QStringList parts;
  // Empty parts from "a//b" are skipped and "." is dropped; any "..", even "a/../b", which stays
  // inside, refuses the name.
  for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String("..")) return false;
    if (part != QLatin1String(".")) parts << part;
  }
  // A name made only of "." parts gives an empty path, which callers accept only for a folder
  // entry.
  relative = parts.join(QLatin1Char('/'));
  return true;
}

// Stores the reason when the caller gave a place for it, and returns false so callers can return
// it directly.
bool fail(QString* error, const QString& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

// out is not cleared on entry: entries are appended after whatever it holds, and only TooLarge
// empties it.
UnpackResult UnZip7zToMemory(const QByteArray& archiveBytes, MemoryEntries& out, qint64 maxTotalBytes) {
  const Utf8LocaleScope utf8;
  ReadArchive a = open7z(archiveBytes);
  if (!a) return UnpackResult::Damaged;
  qint64 budget = maxTotalBytes;
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) return UnpackResult::Complete;
    // ARCHIVE_WARN still counts as a readable header.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return UnpackResult::Damaged;
    // Folders, links and other entries are skipped without reading their data.
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    QByteArray body;
    const UnpackResult read = readBody(a.get(), budget, [&body](const char* block, la_ssize_t n) {
      body.append(block, static_cast<int>(n));
      return true;
    });
    if (read == UnpackResult::TooLarge) out.clear();
    if (read != UnpackResult::Complete) return read;
    out.append(qMakePair(entryName(entry), body));
  }
}

bool Zip7zToMemory(const MemoryEntries& entries, QByteArray& out) {
  const Utf8LocaleScope utf8;
  std::unique_ptr<archive, ArchiveWriteFree> a(archive_write_new());
  if (!a || archive_write_set_format_7zip(a.get()) != ARCHIVE_OK) return false;
  // The memory writer needs the whole capacity up front; 7z adds headers and may not shrink data.
  qint64 capacity = 4096;
  // An estimate: 1000 bytes named with 10 characters give 4096 + 1000 + 40 + 256 = 5392, and the
  // eighth added below makes 6066.
  for (const auto& item : entries) capacity += item.second.size() + item.first.size() * 4 + 256;
  capacity += capacity / 8;
  QByteArray buffer(static_cast<int>(capacity), '\0');
  size_t used = 0;
  if (archive_write_open_memory(a.get(), buffer.data(), static_cast<size_t>(buffer.size()), &used) != ARCHIVE_OK) {
    return false;
  }
  for (const auto& item : entries) {
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    const QByteArray name = item.first.toUtf8();
    archive_entry_set_pathname_utf8(entry.get(), name.constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), item.second.size());
    if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK) return false;
    // An empty body gets a header only.
    if (!item.second.isEmpty() &&
        archive_write_data(a.get(), item.second.constData(), static_cast<size_t>(item.second.size())) < 0) {
      return false;
    }
  }
  // 7z writes its headers at close, so the archive is complete, and used final, only after this
  // succeeds.
  if (archive_write_close(a.get()) != ARCHIVE_OK) return false;
  buffer.resize(static_cast<int>(used));
  out = buffer;
  return true;
}

bool UnZip7zToFolder(const QByteArray& archiveBytes, const QString& folder, qint64 maxTotalBytes, QString* error) {
  const Utf8LocaleScope utf8;
  ReadArchive a = open7z(archiveBytes);
  if (!a) return fail(error, QStringLiteral("not a 7z archive"));
  const QDir root(folder);
  if (!root.exists()) return fail(error, QStringLiteral("no folder ") + folder);
  qint64 budget = maxTotalBytes;
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) return true;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return fail(error, QStringLiteral("damaged archive"));
    const QString stored = entryName(entry);
    QString relative;
    const mode_t type = archive_entry_filetype(entry);
    // An empty path passes only for a folder entry, such as "./", which then creates nothing.
    if (!safeRelativePath(stored, relative) || (relative.isEmpty() && type != AE_IFDIR)) {
      return fail(error, QStringLiteral("refused entry name ") + stored);
    }
    // Hard links are refused even when marked as regular files.
    if (archive_entry_hardlink(entry) != nullptr || (type != AE_IFREG && type != AE_IFDIR)) {
      return fail(error, QStringLiteral("refused entry type ") + stored);
    }
    const QString target = root.filePath(relative);
    if (type == AE_IFDIR) {
      if (!relative.isEmpty() && !root.mkpath(relative)) return fail(error, QStringLiteral("cannot make ") + target);
      continue;
    }
    // Makes the parent folders even when the archive lists no folder entry; "a/b/c.txt" makes
    // "a/b".
    if (!root.mkpath(QFileInfo(relative).path())) return fail(error, QStringLiteral("cannot make folder for ") + target);
    QFile file(target);
    // Truncate means a later entry with the same name replaces an earlier one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(error, QStringLiteral("cannot write ") + target);
    const UnpackResult read =
        readBody(a.get(), budget, [&file](const char* block, la_ssize_t n) { return file.write(block, n) == n; });
    if (read == UnpackResult::TooLarge) {
      return fail(error, QStringLiteral("the entries unpack to more than %1 bytes").arg(maxTotalBytes));
    }
    if (read != UnpackResult::Complete) return fail(error, QStringLiteral("cannot unpack ") + stored);
  }
}

}  // namespace zip
}  // namespace KsUtility
