#pragma once
// The open services of the process by name. An entry's reference keeps its service open; its connect
// count says how many VPIPC_Connect calls it still has to balance. Handles are checked and used
// under the one lock, so that a handle closed meanwhile is never used. One caller at a time opens a
// name: the others wait for it and answer as if they had found its service, so that two threads
// connecting one name get the one service (a second server of the name would find the name taken).

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/BaseService.h"
#include "vpbase/Lock.h"

class ServiceRegistry {
 public:
  enum class ReleaseResult { kNotOpen, kReleased, kClosed, kRefusedLast };

  static ServiceRegistry& Get();

  // The open service of that name with one more connect, or a new one (initialised outside the
  // lock); null when the modes share no bit or the new service does not initialise.
  BaseService* GetOrCreate(int mode, const std::string& name);
  // A counted reference to the open service this handle names, or null.
  base::scoped_refptr<BaseService> Find(const void* handle);
  // Gives back one connect. The last one closes the service: it leaves the registry and *closed
  // holds the last reference for the caller to drop outside the lock. With refuse_last, closing
  // the last open service is refused and nothing changes.
  ReleaseResult Release(const void* handle, bool refuse_last, base::scoped_refptr<BaseService>* closed);
  std::size_t Count();
  std::vector<base::scoped_refptr<BaseService>> Snapshot();

 private:
  struct Entry {
    base::scoped_refptr<BaseService> service;
    int connects = 0;
  };

  // Answers from the open service of that name, or false when there is none.
  bool FindOpen(int mode, const std::string& name, BaseService** found);

  std::mutex opening_lock_;                           // taken before lock_
  std::condition_variable opened_;
  std::unordered_set<std::string> opening_;           // under opening_lock_: names being opened
  base::Lock lock_;
  std::unordered_map<std::string, Entry> services_;  // under lock_
};
