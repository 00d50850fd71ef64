#pragma once
// Items handed from any thread to one thread in batches. The push that finds the queue empty posts
// the one task that takes the items; every push until that task runs joins its batch. A burst of
// items then costs one posted task and one wake-up, and each item one lock. A batch is a vector of
// the items, or any type with push_back, empty and swap.
//
// Threads: Push from any; Take from the thread that runs the posted task.

#include <utility>
#include <vector>

#include "vpbase/Lock.h"

namespace base {

template <typename T, typename Batch = std::vector<T>>
class HandOffQueue {
 public:
  // Queues the item. The first item of a batch calls post(), which posts the task that calls Take
  // and returns whether it could; when it could not, nobody would take the batch, and it is dropped.
  template <typename Post>
  void Push(T item, Post&& post) {
    {
      AutoLock hold(lock_);
      const bool first = items_.empty();
      items_.push_back(std::move(item));
      if (!first) return;
    }
    if (post()) return;
    Batch dropped;
    Take(&dropped);
  }

  // Moves everything queued into *batch, which must be empty: the queue keeps its capacity for the
  // next batch, so that a steady stream allocates nothing.
  void Take(Batch* batch) {
    AutoLock hold(lock_);
    items_.swap(*batch);
  }

 private:
  Lock lock_;
  Batch items_;  // under lock_
};

}  // namespace base
