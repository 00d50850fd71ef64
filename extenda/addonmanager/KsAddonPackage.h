#pragma once
// Reads one signed add-on package in memory: checks its fields and signature, descrambles the
// payload and unpacks the 7z inside. Nothing is written to disk.

#include "ksutility/KsSevenZip.h"

#include <QByteArray>
#include <QList>

class KsAddonPackage {
 public:
  // False when a field is wrong, no key verifies the signature, or the payload is empty. The
  // archive's own damage does not fail: entries holds what could be unpacked, names with '\'.
  static bool read(const QByteArray& file, const QList<QByteArray>& publicKeys, KsUtility::zip::MemoryEntries& entries);
};
