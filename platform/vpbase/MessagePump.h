#pragma once
// What a message loop waits on between tasks: a condition variable (plain loops) or a completion
// port (I/O loops).

#include "vpbase/PendingTask.h"

namespace base {

class MessagePump {
 public:
  class Delegate {
   public:
    // Each returns true when it did something and more work is likely.
    virtual bool DoWork() = 0;
    virtual bool DoDelayedWork(TimeTicks* next_delayed_work_time) = 0;
    virtual bool DoIdleWork() = 0;

   protected:
    ~Delegate() = default;
  };

  virtual ~MessagePump() = default;
  virtual void Run(Delegate* delegate) = 0;
  // Ends Run once the current piece of work returns (loop thread only).
  virtual void Quit() = 0;
  // Wakes the pump from any thread.
  virtual void ScheduleWork() = 0;
};

}  // namespace base
