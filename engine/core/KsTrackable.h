#pragma once
// The liveness guard of a signal receiver. A receiver class puts a KsTrackable part inside it; the
// slots connected to it share the part's small guard and find out, without any look-up, that the
// receiver has gone. Only the guard's count is thread-safe; the rest lives on the user-interface
// thread.

#include <atomic>

class KsTrackable;

struct KsTrackableGuard {
  KsTrackable* object;  // null once the receiver is destroyed
  std::atomic<int> count;

  void acquire() { count.fetch_add(1, std::memory_order_relaxed); }
  void release() {
    if (count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
};

class KsTrackable {
 public:
  KsTrackable();
  KsTrackable(const KsTrackable&) = delete;
  KsTrackable& operator=(const KsTrackable&) = delete;
  // Every slot that still holds the guard sees a dead receiver from now on.
  virtual ~KsTrackable();

  KsTrackableGuard* trackableGuard() const { return m_guard; }

 private:
  KsTrackableGuard* m_guard;
};

// Holds a receiver's guard for a scope, for code that calls out while it uses the receiver:
// alive() turns false once the receiver is destroyed. Cheaper than a guarded pointer.
class KsTrackableHold {
 public:
  explicit KsTrackableHold(const KsTrackable* receiver) : m_guard(receiver->trackableGuard()) { m_guard->acquire(); }
  ~KsTrackableHold() { m_guard->release(); }
  KsTrackableHold(const KsTrackableHold&) = delete;
  KsTrackableHold& operator=(const KsTrackableHold&) = delete;

  bool alive() const { return m_guard->object != nullptr; }

 private:
  KsTrackableGuard* m_guard;
};
