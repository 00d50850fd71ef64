/*
 * Builds 7z archives of zero-filled entries with libarchive. The Append callback streams the
 * output into a QByteArray, and each entry is fed 1 MiB at a time from one shared block of zeros.
 * Any libarchive failure makes the result an empty array.
 */
#include "support/ZeroBomb.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ks_test_bombs {

namespace {

constexpr qint64 kBlockBytes = 1 << 20;

// Write callback: out is the QByteArray passed to archive_write_open2. It appends every byte
// handed over and reports all of them as written.
la_ssize_t Append(archive*, void* out, const void* data, size_t size) {
  static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), static_cast<int>(size));
  return static_cast<la_ssize_t>(size);
}

}  // namespace

QByteArray ZeroBomb(int entries, qint64 bytesEach) {
  QByteArray out;
  // The unique_ptr frees the archive on every return path, the early failure returns included.
  std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
  archive_write_set_format_7zip(a.get());
  // Deflate compresses zeros many times faster than the default LZMA.
  archive_write_set_format_option(a.get(), "7zip", "compression", "deflate");
  if (archive_write_open2(a.get(), &out, nullptr, Append, nullptr, nullptr) != ARCHIVE_OK) return {};
  const std::vector<char> zeros(kBlockBytes, 0);
  for (int i = 0; i < entries; ++i) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), ("zeros" + std::to_string(i)).c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), bytesEach);
    if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK) return {};
    // Writes bytesEach bytes in blocks of at most 1 MiB; for example, 4 MiB + 1 gives four full
    // blocks and then one block of 1 byte. A short write counts as a failure.
    for (qint64 written = 0; written < bytesEach;) {
      const qint64 block = std::min(kBlockBytes, bytesEach - written);
      if (archive_write_data(a.get(), zeros.data(), static_cast<size_t>(block)) != block) return {};
      written += block;
    }
  }
  // Closing finishes the archive, and a failure there also gives an empty result.
  if (archive_write_close(a.get()) != ARCHIVE_OK) return {};
  return out;
}

}  // namespace ks_test_bombs
