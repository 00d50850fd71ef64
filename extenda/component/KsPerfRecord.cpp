/*
 * A fixed 544-byte record with one process-wide instance that is never freed. Construction zeroes
 * only the first 22 bytes, while assignment copies the whole record.
 */
#include "component/KsPerfRecord.h"

#include <cstring>

namespace Perf {

static_assert(sizeof(CPerfRecord) == CPerfRecord::kSize, "the record is 544 bytes");

CPerfRecord::CPerfRecord() { std::memset(m_bytes, 0, kClearedPrefix); }

CPerfRecord& CPerfRecord::operator=(const CPerfRecord& other) {
  if (this != &other) std::memcpy(m_bytes, other.m_bytes, kSize);
  return *this;
}

CPerfRecord* CPerfRecord::GetInstance() {
  // A function-local static is initialised once, even when threads race on the first call.
  static CPerfRecord* record = new CPerfRecord;
  return record;
}

}  // namespace Perf
