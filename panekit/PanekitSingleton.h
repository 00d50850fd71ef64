#pragma once
// A process-wide object made on first use, under a lock, and destroyed at process exit or when the
// library is unloaded; using it after that throws std::runtime_error("Dead Reference Detected"),
// and it is never made again.

#include <cstdlib>
#include <mutex>
#include <stdexcept>

template <class T>
class PanekitSingleton {
 public:
  static T& instance() {
    std::lock_guard<std::mutex> hold(s_lock);
    if (s_destroyed) throw std::runtime_error("Dead Reference Detected");
    if (s_object == nullptr) {
      s_object = new T();
      // Registered from inside the library, the handler also runs when the library is unloaded.
      std::atexit(&destroy);
    }
    return *s_object;
  }

 private:
  static void destroy() {
    T* object = nullptr;
    {
      std::lock_guard<std::mutex> hold(s_lock);
      object = s_object;
      s_object = nullptr;
      s_destroyed = true;
    }
    delete object;
  }

  static inline std::mutex s_lock;
  static inline T* s_object = nullptr;
  static inline bool s_destroyed = false;
};
