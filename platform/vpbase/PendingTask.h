#pragma once
// A task waiting in a message loop: the closure, where it was posted from, and when it is due.

#include <chrono>

#include "vpbase/Callback.h"
#include "vpbase/Location.h"

namespace base {

using TimeTicks = std::chrono::steady_clock::time_point;

struct PendingTask {
  Location posted_from;
  Closure task;
  TimeTicks delayed_run_time {};  // the epoch for an immediate task
  int sequence_num = 0;

  // Orders the delayed queue: the earliest due first, ties in posting order.
  bool operator<(const PendingTask& other) const {
    if (delayed_run_time != other.delayed_run_time) return delayed_run_time > other.delayed_run_time;
    return sequence_num > other.sequence_num;
  }
};

}  // namespace base
