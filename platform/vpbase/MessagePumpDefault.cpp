#include "vpbase/MessagePumpDefault.h"

namespace base {

void MessagePumpDefault::Run(Delegate* delegate) {
  keep_running_ = true;
  for (;;) {
    bool did_work = delegate->DoWork();
    if (!keep_running_) break;
    TimeTicks next_delayed {};
    did_work |= delegate->DoDelayedWork(&next_delayed);
    if (!keep_running_) break;
    if (did_work) continue;
    did_work = delegate->DoIdleWork();
    if (!keep_running_) break;
    if (did_work) continue;

    std::unique_lock<std::mutex> hold(mutex_);
    if (next_delayed == TimeTicks()) {
      condition_.wait(hold, [this] { return work_scheduled_; });
    } else {
      condition_.wait_until(hold, next_delayed, [this] { return work_scheduled_; });
    }
    work_scheduled_ = false;
  }
}

void MessagePumpDefault::ScheduleWork() {
  std::lock_guard<std::mutex> hold(mutex_);
  work_scheduled_ = true;
  condition_.notify_one();
}

}  // namespace base
