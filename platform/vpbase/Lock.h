#pragma once
// A non-recursive lock and its scoped holders. It spins a moment before it sleeps (SpinningMutex).

#include "base/SpinningMutex.h"

namespace base {
namespace internal {

class LockImpl {
 public:
  LockImpl() = default;
  LockImpl(const LockImpl&) = delete;
  LockImpl& operator=(const LockImpl&) = delete;

  bool Try() { return mutex_.try_lock(); }
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

 private:
  winport::SpinningMutex mutex_;
};

}  // namespace internal

class Lock {
 public:
  bool Try() { return impl_.Try(); }
  void Acquire() { impl_.Lock(); }
  void Release() { impl_.Unlock(); }

 private:
  internal::LockImpl impl_;
};

class AutoLock {
 public:
  explicit AutoLock(Lock& lock) : lock_(lock) { lock_.Acquire(); }
  ~AutoLock() { lock_.Release(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  Lock& lock_;
};

}  // namespace base
