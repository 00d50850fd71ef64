#pragma once
// The thread a browser works on, and the way other threads reach it: tasks posted to it start
// there in posting order, and a waited task tells its poster whether it ran in time. Tasks nest: a
// modal loop on that thread (a page's script dialog, a message box the host shows inside an event)
// runs the tasks posted meanwhile inside whatever task or call lies beneath it on the stack. An
// own-thread browser's home is thread 1 (WEB_BROWSER_THREAD); any other browser's is the thread
// that made it or its control, reached through a hidden window of that thread, so that the
// thread's own message loop (the host's, a modal one, a test's) runs the tasks.

#include <cstdint>

#include "vpbase/Callback.h"
#include "vpbase/RefCountedThreadSafe.h"

class HomeThread : public base::RefCountedThreadSafe<HomeThread> {
 public:
  // Thread 1 of the numbered-thread registry.
  static base::scoped_refptr<HomeThread> ThreadOne();
  // The calling thread, through a window of its own; null when no window can be made.
  static base::scoped_refptr<HomeThread> ThisThread();

  virtual bool IsCurrent() const = 0;
  // False (and the task dropped) when the thread takes no more tasks. `name` labels the task.
  virtual bool Post(const char* name, base::Closure task) = 0;
  // Posts and waits until the task has run: true only when it ran within `timeoutMs`. A task that
  // misses the time may still run later, so it writes only into what it owns. On the thread
  // itself the task runs at once.
  bool PostAndWait(const char* name, base::Closure task, std::int64_t timeoutMs);
  // Any thread: tasks still queued are dropped and later posts fail.
  virtual void Close() = 0;

 protected:
  friend struct base::DefaultRefCountedThreadSafeTraits<HomeThread>;
  HomeThread() = default;
  virtual ~HomeThread() = default;
};
