#include "vpbase/WakeFlag.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace base {

void WakeFlag::Set() {
  if (word_.exchange(kSet) == kSleeping) {
    syscall(SYS_futex, reinterpret_cast<int*>(&word_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }
}

bool WakeFlag::WaitAndClear(TimeTicks deadline) {
  using Clock = std::chrono::steady_clock;
  int expected = kClear;
  if (word_.compare_exchange_strong(expected, kSleeping)) {
    timespec timeout {};
    const timespec* limit = nullptr;
    if (deadline != TimeTicks()) {
      auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
      if (left < 0) left = 0;
      timeout.tv_sec = static_cast<time_t>(left / 1000000000);
      timeout.tv_nsec = static_cast<long>(left % 1000000000);
      limit = &timeout;
    }
    // Returns at once when Set came between the exchange and the wait.
    syscall(SYS_futex, reinterpret_cast<int*>(&word_), FUTEX_WAIT_PRIVATE, kSleeping, limit, nullptr, 0);
  }
  // A Set that lands after this still finds its work queued: the caller looks for work next.
  return word_.exchange(kClear) == kSet;
}

}  // namespace base
