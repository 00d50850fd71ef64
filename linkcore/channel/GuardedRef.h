#pragma once
// A counted reference that another thread may cut at any time: Get hands out a reference of its own
// (null once cut), so the object stays alive for the call that took it. Filters on the I/O thread
// reach their hosts this way, and a host cuts the link when it closes, which also breaks the cycle
// between the two.

#include <utility>

#include "vpbase/Lock.h"
#include "vpbase/RefCountedThreadSafe.h"

template <typename T>
class GuardedRef {
 public:
  explicit GuardedRef(T* object) : object_(object) {}

  base::scoped_refptr<T> Get() {
    base::AutoLock hold(lock_);
    return object_;
  }
  void Cut() {
    base::scoped_refptr<T> dropped;  // released after the lock
    base::AutoLock hold(lock_);
    dropped = std::move(object_);
  }

 private:
  base::Lock lock_;
  base::scoped_refptr<T> object_;  // under lock_
};
