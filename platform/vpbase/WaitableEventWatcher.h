#pragma once
// Watches an event from a message loop: when the event is signaled, the delegate's OnEventSignaled
// runs as a task on the loop that started the watch. An automatic-reset event's signal is taken
// by the watch. One watch at a time; StopWatching (or destruction) cancels a watch not yet delivered.

#include "vpbase/MessageLoopProxy.h"
#include "vpbase/RefCountedThreadSafe.h"
#include "vpbase/WaitableEvent.h"

namespace base {

class WaitableEventWatcher {
 public:
  class Delegate {
   public:
    // Virtual slots in this order are part of the interface.
    virtual ~Delegate() = default;
    virtual void OnEventSignaled(WaitableEvent* event) = 0;
  };

  WaitableEventWatcher();
  ~WaitableEventWatcher();
  WaitableEventWatcher(const WaitableEventWatcher&) = delete;
  WaitableEventWatcher& operator=(const WaitableEventWatcher&) = delete;

  // From a thread with a message loop; false without one.
  bool StartWatching(WaitableEvent* event, Delegate* delegate);
  void StopWatching();
  WaitableEvent* GetWatchedEvent() const { return event_; }

 private:
  class Flag;
  class AsyncWaiter;

  static void Deliver(scoped_refptr<Flag> flag, WaitableEventWatcher* watcher, Delegate* delegate, WaitableEvent* event);

  WaitableEvent* event_ = nullptr;
  scoped_refptr<WaitableEvent::Kernel> kernel_;
  scoped_refptr<Flag> cancel_flag_;
  AsyncWaiter* waiter_ = nullptr;  // while queued on the kernel
};

}  // namespace base
