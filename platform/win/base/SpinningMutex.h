#pragma once
// A mutex that spins a moment before it sleeps. The locks of the message loops and pipes are held
// for a few instructions at a time, while a thread that sleeps on one pays a wake-up, which costs
// tens of microseconds on a virtual machine. Usable with std::lock_guard and std::unique_lock.
//
// Threads: any.

#include <pthread.h>

namespace winport {

class SpinningMutex {
 public:
  SpinningMutex() = default;
  ~SpinningMutex() { pthread_mutex_destroy(&mutex_); }
  SpinningMutex(const SpinningMutex&) = delete;
  SpinningMutex& operator=(const SpinningMutex&) = delete;

  void lock() { pthread_mutex_lock(&mutex_); }
  bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }
  void unlock() { pthread_mutex_unlock(&mutex_); }

 private:
  // glibc's adaptive kind: a contended lock is retried a bounded number of times before the futex.
  pthread_mutex_t mutex_ = PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP;
};

}  // namespace winport
