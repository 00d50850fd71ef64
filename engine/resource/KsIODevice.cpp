#include "resource/KsIODevice.h"

namespace {

// The most a KsByteArray holds: its block, header and terminator included, stays below 2 GiB.
constexpr int64_t kMaxByteArrayLength = 0x7FFFFFFF - 64;

}  // namespace

bool KsIODevice::open(int mode) {
  m_openMode = mode;
  return true;
}

KsByteArray KsIODevice::readAll() {
  const int64_t available = bytesAvailable();
  if (available <= 0 || available > kMaxByteArrayLength) return KsByteArray("", 0);
  KsByteArray bytes;
  bytes.resize(static_cast<int>(available));
  int64_t total = 0;
  // A device may hand its bytes over in pieces; a read of nothing is the end.
  while (total < available) {
    const int64_t got = readData(bytes.data() + total, available - total);
    if (got <= 0) break;
    total += got;
  }
  bytes.resize(static_cast<int>(total));
  return bytes;
}
