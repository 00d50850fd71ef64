#pragma once
// What a message loop's thread sleeps on between tasks. Setting it wakes the thread; setting it while
// it is set, or while the thread is awake, costs no system call. Waiting spins a little before it
// sleeps on a futex, as a task posted to a thread that has just gone idle is the usual case.
//
// Threads: Set from any; WaitAndClear from one thread at a time (the loop's).

#include <atomic>
#include <chrono>

#include "vpbase/PendingTask.h"

namespace base {

class WakeFlag {
 public:
  // How long WaitAndClear polls the flag before it sleeps: about what a sleep and a wake-up cost.
  // Longer polls only take processor time from the threads that are about to post.
  static constexpr std::chrono::microseconds kSpin { 3 };

  void Set();
  // Returns true once the flag is set (and clears it); false when the deadline has passed (the
  // epoch: none), or now and then early. Callers look for their work again either way.
  bool WaitAndClear(TimeTicks deadline);

 private:
  enum : int { kClear = 0, kSet = 1, kSleeping = 2 };
  std::atomic<int> word_ { kClear };
};

}  // namespace base
