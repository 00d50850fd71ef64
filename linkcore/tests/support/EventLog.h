/*
 * Add appends under the mutex and wakes every waiter; WaitFor sleeps on the condition variable
 * until a matching entry exists; the readers take the same lock, so each sees a consistent list.
 */
#pragma once
// A list of event names that several threads append to and a test waits on (bounded).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace linkcore_testing {

class EventLog {
 public:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> hold(mutex_);
    events_.push_back(event);
    changed_.notify_all();
  }
  // Returns false only if the timeout passes with no match; the predicate is tested before
  // sleeping, so an event added earlier returns true at once.
  bool WaitFor(const std::string& event, int timeout_ms = 20000) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] {
      return std::find(events_.begin(), events_.end(), event) != events_.end();
    });
  }
  // Returns a copy, so the caller reads it after the lock is released.
  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
  }
  int Count(const std::string& event) const {
    std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<int>(std::count(events_.begin(), events_.end(), event));
  }
  // Index of the first such event, or -1.
  int IndexOf(const std::string& event) const {
    std::lock_guard<std::mutex> hold(mutex_);
    auto found = std::find(events_.begin(), events_.end(), event);
    return found == events_.end() ? -1 : static_cast<int>(found - events_.begin());
  }

 private:
  // Mutable so the const readers can lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

}  // namespace linkcore_testing
