#pragma once
// Another process that holds the registry's database locked while the object lives: a write
// transaction left open, as by a process stopped in the middle of a write.

#include "testing/ChildProcess.h"

namespace registry_testing {

class RegistryLock {
 public:
  // Locks the database that this process's registry calls use now (it must exist); throws when the
  // lock cannot be taken.
  RegistryLock();
  // Lets the lock go: the holder is ended.
  ~RegistryLock();
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;

 private:
  ks_testing::ChildProcess m_holder;
};

}  // namespace registry_testing
