#pragma once
// A process-wide engine service, made on first use and destroyed at exit. The first access builds
// the object and publishes it with a compare-and-exchange; a thread that loses the race destroys
// its own object and uses the published one. The at-exit destroyer clears the instance and marks it
// gone, so that engine objects destroyed after it (statics, leaked windows) find null instead of a
// dead service: callers treat null as "nothing to do".

#include <atomic>
#include <cstdlib>

template <typename T>
class KsSingleton {
 public:
  // The instance, made on first use; null once the process has destroyed it at exit.
  static T* instance() {
    T* current = s_instance.load(std::memory_order_acquire);
    if (current != nullptr || s_gone.load(std::memory_order_acquire)) return current;
    T* made = new T();
    T* expected = nullptr;
    if (!s_instance.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
      delete made;
      return expected;
    }
    std::atexit(&destroy);
    return made;
  }

  // The instance when it exists; never makes one.
  static T* existing() { return s_instance.load(std::memory_order_acquire); }

 private:
  static void destroy() {
    s_gone.store(true, std::memory_order_release);
    delete s_instance.exchange(nullptr, std::memory_order_acq_rel);
  }

  static inline std::atomic<T*> s_instance {nullptr};
  static inline std::atomic<bool> s_gone {false};
};
