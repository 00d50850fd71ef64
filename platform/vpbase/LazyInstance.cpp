/*
 * Slow path of a lazy instance: the thread that swaps 0 for 1 builds the object, and other threads
 * yield until its address is published.
 */
#include "vpbase/LazyInstance.h"

#include <thread>

namespace base {
namespace internal {

bool NeedsLazyInstance(std::atomic<std::intptr_t>* state) {
  std::intptr_t expected = 0;
  if (state->compare_exchange_strong(expected, kLazyInstanceStateCreating, std::memory_order_acquire)) return true;
  while (state->load(std::memory_order_acquire) == kLazyInstanceStateCreating) std::this_thread::yield();
  return false;
}

void CompleteLazyInstance(std::atomic<std::intptr_t>* state, std::intptr_t new_instance) {
  // The release store pairs with the readers' acquire loads, so they see the object fully built.
  state->store(new_instance, std::memory_order_release);
}

}  // namespace internal
}  // namespace base
