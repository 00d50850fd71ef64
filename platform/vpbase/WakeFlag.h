#pragma once
// What a message loop's thread sleeps on between tasks. Setting it wakes the thread; setting it while
// it is set, or while the thread is awake, costs no system call. Waiting sleeps on a futex at once:
// the scheduler often wakes a thread on the processor of the thread that posted to it, which then
// goes idle itself, and a waiter that polled first would hold that processor (measured: a task to
// an idle thread and back took twice as long with a 3 us poll, ten times as long with 30 us).
//
// Threads: Set from any; WaitAndClear from one thread at a time (the loop's).

#include <atomic>

#include "vpbase/PendingTask.h"

namespace base {

class WakeFlag {
 public:
  void Set();
  // Returns true once the flag is set (and clears it); false when the deadline has passed (the
  // epoch: none), or now and then early. Callers look for their work again either way.
  bool WaitAndClear(TimeTicks deadline);

 private:
  enum : int { kClear = 0, kSet = 1, kSleeping = 2 };
  std::atomic<int> word_ { kClear };
};

}  // namespace base
