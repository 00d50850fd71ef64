#pragma once
// The pump of a plain message loop: sleeps on a condition variable until work is posted or the
// next delayed task is due.

#include <condition_variable>
#include <mutex>

#include "vpbase/MessagePump.h"

namespace base {

class MessagePumpDefault : public MessagePump {
 public:
  void ScheduleWork() override;

 protected:
  void WaitForWork(TimeTicks next_delayed_work_time) override;

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool work_scheduled_ = false;  // under mutex_
};

}  // namespace base
