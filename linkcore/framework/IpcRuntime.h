#pragma once
// Whether the library runs: the base library and linkcore's three numbered threads (0 control,
// 3 callbacks, 2 input and output), started and stopped under one lock.

#include "vpbase/Lock.h"

class IpcRuntime {
 public:
  static IpcRuntime& Get();

  // True once all three threads run; a failed start is tried again from the beginning next time.
  bool Start();
  void Stop();

 private:
  base::Lock lock_;
  bool started_ = false;  // under lock_
};
