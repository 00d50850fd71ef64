#pragma once
// The calling thread and process: sleeping and ids.

#include <cstdint>

namespace base {

using ProcessId = int;

class PlatformThread {
 public:
  static void Sleep(std::int64_t milliseconds);
};

ProcessId GetCurrentProcId();

}  // namespace base
