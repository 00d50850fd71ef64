#pragma once
// The reference count of a COM object: atomic, so that any thread may add or drop a reference.
// Each change returns the new count, as AddRef and Release report it.

#include <atomic>

#include "base/WinTypes.h"

namespace winport {

class ComRefCount {
 public:
  explicit ComRefCount(ULONG initial = 1) : m_count(initial) {}
  ComRefCount(const ComRefCount&) = delete;
  ComRefCount& operator=(const ComRefCount&) = delete;

  ULONG increment() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
  // The thread that gets 0 frees the object: the release ordering makes every earlier write of the
  // other holders visible to it.
  ULONG decrement() { return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  // Acquire, so that a thread that waits for a count sees what the releasing holder wrote before.
  ULONG value() const { return m_count.load(std::memory_order_acquire); }

 private:
  std::atomic<ULONG> m_count;
};

}  // namespace winport
