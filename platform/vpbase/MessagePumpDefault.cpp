/*
 * Sleeps on a condition variable until ScheduleWork sets the flag or the delayed time passes, then
 * clears the flag, so each ScheduleWork ends at most one wait.
 */
#include "vpbase/MessagePumpDefault.h"

namespace base {

void MessagePumpDefault::WaitForWork(TimeTicks next_delayed_work_time) {
  std::unique_lock<std::mutex> hold(mutex_);
  if (next_delayed_work_time == TimeTicks()) {
    condition_.wait(hold, [this] { return work_scheduled_; });
  } else {
    condition_.wait_until(hold, next_delayed_work_time, [this] { return work_scheduled_; });
  }
  work_scheduled_ = false;
}

void MessagePumpDefault::ScheduleWork() {
  std::lock_guard<std::mutex> hold(mutex_);
  work_scheduled_ = true;
  condition_.notify_one();
}

}  // namespace base
