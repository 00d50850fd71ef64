#pragma once
// The animation clock's millisecond tick count. The 64-bit count is used when the system has one;
// otherwise the 32-bit count is widened with a wrap counter that grows whenever the 32-bit value
// falls. The source is replaceable so that tests can drive time. User-interface thread only.

#include <cstdint>

#include "base/WinTypes.h"

struct KsTickSource {
  // Looks up the 64-bit tick count; null when the system has none.
  using TickCount64 = ULONGLONG (*)();
  TickCount64 (*lookUpTickCount64)();
  DWORD (*tickCount)();
};

// Replaces the source and forgets the look-up and the wrap count; null restores the system's.
void ksSetTickSource(const KsTickSource* source);
std::int64_t tickCount64();
