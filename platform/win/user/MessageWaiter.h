#pragma once
// How a thread waits for its message queue. The default waits on a condition variable; a thread
// that drives windows through an event dispatcher installs a waiter that pumps the dispatcher.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace winport {

class MessageWaiter {
 public:
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;

  virtual ~MessageWaiter() = default;
  // Called on the owning thread with the queue's lock held; may release it while waiting. Returns
  // after wake(), at the deadline, or early; the caller looks at the queue again either way.
  virtual void wait(std::unique_lock<std::mutex>& lock, Deadline deadline) = 0;
  // Called from any thread with the queue's lock held, at most once per wait.
  virtual void wake() = 0;
  // Called on the owning thread without the lock before a message is looked for: a waiter with an
  // event dispatcher runs the events already pending, always when asked, else when its last run
  // is older than its own interval.
  virtual void pumpPending(bool always) { (void)always; }
};

// Replaces the calling thread's waiter; null restores the condition-variable waiter.
void SetMessageWaiter(std::unique_ptr<MessageWaiter> waiter);

}  // namespace winport
