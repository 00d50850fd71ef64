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
  // Runs the delegate's work until Quit: immediate work, then what PollWork finds, then due delayed
  // work; idle work when none of them had anything; then WaitForWork until something arrives.
  void Run(Delegate* delegate);
  // Ends Run once the current piece of work returns (loop thread only).
  void Quit() { keep_running_ = false; }
  // Wakes the pump from any thread.
  virtual void ScheduleWork() = 0;
  // Loop thread, before a task runs while more tasks wait behind it. A pump whose thread may run a
  // modal loop inside a task (a dialog that serves the thread's messages) wakes itself here, so
  // that the modal loop sees the waiting tasks. Nothing by default.
  virtual void WillRunTaskWithMoreWaiting() {}

 protected:
  // Work of the pump's own between tasks; true when it did some.
  virtual bool PollWork() { return false; }
  // Sleeps until ScheduleWork, the pump's own work, or the delayed time (none: the epoch).
  virtual void WaitForWork(TimeTicks next_delayed_work_time) = 0;

 private:
  bool keep_running_ = true;
};

}  // namespace base
