#include "vpbase/PlatformThread.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace base {

void PlatformThread::Sleep(std::int64_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ProcessId GetCurrentProcId() { return static_cast<ProcessId>(getpid()); }

}  // namespace base
