#pragma once
// Events that threads wait on: manual reset (stays signaled until Reset) or automatic reset (one
// waiter takes the signal). WaitMany waits for the first of several events.

#include <cstddef>
#include <cstdint>
#include <list>

#include "vpbase/Lock.h"
#include "vpbase/RefCountedThreadSafe.h"

namespace base {

class WaitableEvent {
 public:
  // Someone waiting on the event. Fire runs with the event's lock held and returns true when the
  // waiter took the signal (a waiter fires at most once).
  class Waiter {
   public:
    virtual bool Fire(WaitableEvent* signaling_event) = 0;
    virtual bool Compare(void* tag) = 0;

   protected:
    ~Waiter() = default;
  };

  WaitableEvent(bool manual_reset, bool initially_signaled);
  ~WaitableEvent();
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;

  void Reset();
  void Signal();
  // For an automatic-reset event a true answer takes the signal.
  bool IsSignaled();
  void Wait();
  // True when the event was signaled within the time; a negative time waits without limit.
  bool TimedWait(std::int64_t milliseconds);

  // Index of the event that ended the wait.
  static std::size_t WaitMany(WaitableEvent** events, std::size_t count);

 private:
  friend class WaitableEventWatcher;

  class Kernel : public RefCountedThreadSafe<Kernel> {
   public:
    Kernel(bool manual_reset, bool initially_signaled)
        : manual_reset_(manual_reset), signaled_(initially_signaled) {}
    // With the lock held: removes the waiter with this tag; false when it was not queued.
    bool Dequeue(Waiter* waiter, void* tag);

    Lock lock_;
    const bool manual_reset_;
    bool signaled_;
    std::list<Waiter*> waiters_;

   private:
    friend struct DefaultRefCountedThreadSafeTraits<Kernel>;
    ~Kernel() = default;
  };

  // With the kernel lock held.
  bool SignalAll();
  bool SignalOne();
  void Enqueue(Waiter* waiter);

  scoped_refptr<Kernel> kernel_;
};

}  // namespace base
