#pragma once
// A process-wide object built once, thread-safely, on first use, and kept for the life of the
// process (it lives in static storage, so nothing is left for the leak checker).

#include <atomic>
#include <cstdint>
#include <new>

namespace base {
namespace internal {

// The state word of a lazy instance: 0 = not built, 1 = being built, else the object's address.
constexpr std::intptr_t kLazyInstanceStateCreating = 1;

// True when the caller must build the instance; false once another thread has built it (this call
// waits while that thread is building).
bool NeedsLazyInstance(std::atomic<std::intptr_t>* state);
void CompleteLazyInstance(std::atomic<std::intptr_t>* state, std::intptr_t new_instance);

}  // namespace internal

template <typename T>
class LazyInstance {
 public:
  T& Get() { return *Pointer(); }

  T* Pointer() {
    std::intptr_t value = state_.load(std::memory_order_acquire);
    if (value > internal::kLazyInstanceStateCreating) return reinterpret_cast<T*>(value);
    if (internal::NeedsLazyInstance(&state_)) {
      T* instance = new (storage_) T();
      internal::CompleteLazyInstance(&state_, reinterpret_cast<std::intptr_t>(instance));
      return instance;
    }
    return reinterpret_cast<T*>(state_.load(std::memory_order_acquire));
  }

 private:
  std::atomic<std::intptr_t> state_ { 0 };
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace base
