#pragma once
// The report of each add-on start to the product's statistics library: 12 bytes, the add-on id,
// the milliseconds its main took and its version, each unsigned 32-bit little-endian. The library
// is loaded once per process from the program's folder, by its full path; without it (or its
// entry) nothing is reported.

#include <QtGlobal>

class KsAddonStartReport {
 public:
  static void send(quint32 addonId, quint32 elapsedMs, quint32 version);
};
