#pragma once
// A performance record the host may use; the library itself does not.

#include "ExtendaExport.h"

namespace Perf {

class EXTENDA_EXPORT CPerfRecord {
 public:
  static constexpr int kSize = 544;
  static constexpr int kClearedPrefix = 22;

  CPerfRecord();  // clears the first 22 bytes only
  CPerfRecord& operator=(const CPerfRecord& other);  // copies all 544 bytes

  // One record for the process, made on the first call.
  static CPerfRecord* GetInstance();

  unsigned char* bytes() { return m_bytes; }

 private:
  unsigned char m_bytes[kSize];
};

}  // namespace Perf
