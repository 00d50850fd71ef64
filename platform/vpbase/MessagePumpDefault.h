#pragma once
// The pump of a plain message loop: sleeps on a wake flag until work is posted or the next delayed
// task is due.

#include "vpbase/MessagePump.h"
#include "vpbase/WakeFlag.h"

namespace base {

class MessagePumpDefault : public MessagePump {
 public:
  void ScheduleWork() override { wake_.Set(); }

 protected:
  void WaitForWork(TimeTicks next_delayed_work_time) override { wake_.WaitAndClear(next_delayed_work_time); }

 private:
  WakeFlag wake_;
};

}  // namespace base
