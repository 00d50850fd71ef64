#pragma once
// Reads one signed add-on package in memory: checks its fields and signature, descrambles the
// payload and unpacks the 7z inside. Nothing is written to disk.

#include "ksutility/KsSevenZip.h"

#include <QByteArray>
#include <QList>

class KsAddonPackage {
 public:
  // A package whose entries unpack to more is refused: it would be held whole in memory.
  static constexpr qint64 kMaxUnpackedBytes = 256LL * 1024 * 1024;

  // False when a field is wrong, no key verifies the signature, the payload is empty, or the
  // entries unpack to more than maxUnpackedBytes. The archive's own damage does not fail: entries
  // holds what could be unpacked, names with '\'.
  static bool read(const QByteArray& file, const QList<QByteArray>& publicKeys, KsUtility::zip::MemoryEntries& entries,
                   qint64 maxUnpackedBytes = kMaxUnpackedBytes);
};
