/*
 * Keeps the process's open services by name behind a lazily built singleton. GetOrCreate lets one
 * caller at a time open a name, using opening_ and the opened_ condition under opening_lock_. It
 * then either counts a connect on the existing entry through FindOpen or builds and initialises a
 * new service with neither lock held. Find, Count and Snapshot read the map under lock_. Release
 * counts connects down and hands the last reference out, so the caller drops it outside the lock.
 */
#include "framework/ServiceRegistry.h"

#include "vpbase/LazyInstance.h"

namespace {

base::LazyInstance<ServiceRegistry> g_registry;

}  // namespace

ServiceRegistry& ServiceRegistry::Get() { return g_registry.Get(); }

namespace {

// Ends an opening however it ends, so that the callers waiting for the name go on.
class OpeningScope {
 public:
  OpeningScope(std::mutex& lock, std::condition_variable& opened, std::unordered_set<std::string>& opening)
      : lock_(lock), opened_(opened), opening_(opening) {}
  ~OpeningScope() {
    // An empty name means Begin never ran: the caller found the service or was not opening, so
    // there is nothing to end.
    if (name_.empty()) return;
    std::lock_guard<std::mutex> hold(lock_);
    opening_.erase(name_);
    opened_.notify_all();
  }
  // Under the lock.
  void Begin(const std::string& name) {
    name_ = name;
    opening_.insert(name);
  }

 private:
  std::mutex& lock_;
  std::condition_variable& opened_;
  std::unordered_set<std::string>& opening_;
  std::string name_;
};

}  // namespace

BaseService* ServiceRegistry::GetOrCreate(int mode, const std::string& name) {
  // A service that fails is destroyed last, after the waiting callers went on: its shutdown waits.
  base::scoped_refptr<BaseService> made;
  OpeningScope opening(opening_lock_, opened_, opening_);
  {
    std::unique_lock<std::mutex> hold_opening(opening_lock_);
    // Waits while another caller opens this name; once that one ends, FindOpen sees its service,
    // or nothing when its Init failed, and then this caller opens the name itself.
    opened_.wait(hold_opening, [&] { return opening_.count(name) == 0; });
    BaseService* found = nullptr;
    if (FindOpen(mode, name, &found)) return found;
    opening.Begin(name);
  }
  made = base::MakeRefCounted<BaseService>(mode);
  // On failure the registry is untouched; the scope's destructor wakes the waiters, which then try
  // the name themselves.
  if (!made->Init(name)) return nullptr;
  base::AutoLock hold(lock_);
  // The count starts at 1 for this caller's own connect.
  services_[name] = Entry { made, 1 };
  return made.get();
}

bool ServiceRegistry::FindOpen(int mode, const std::string& name, BaseService** found) {
  base::AutoLock hold(lock_);
  auto entry = services_.find(name);
  if (entry == services_.end()) return false;
  *found = nullptr;
  // A service whose mode shares no bit with the request answers true with null, so GetOrCreate
  // returns null rather than opening a second one: a server (1) asked for as a client (2) gives 1
  // & 2 == 0.
  if (!(entry->second.service->mode() & mode)) return true;
  ++entry->second.connects;
  *found = entry->second.service.get();
  return true;
}

base::scoped_refptr<BaseService> ServiceRegistry::Find(const void* handle) {
  if (!handle) return nullptr;
  base::AutoLock hold(lock_);
  for (auto& entry : services_) {
    // Only compares pointers: a handle is never dereferenced unless it is found in the map.
    if (entry.second.service.get() == handle) return entry.second.service;
  }
  return nullptr;
}

ServiceRegistry::ReleaseResult ServiceRegistry::Release(const void* handle, bool refuse_last,
                                                        base::scoped_refptr<BaseService>* closed) {
  if (!handle) return ReleaseResult::kNotOpen;
  base::AutoLock hold(lock_);
  for (auto it = services_.begin(); it != services_.end(); ++it) {
    if (it->second.service.get() != handle) continue;
    if (it->second.connects > 1) {
      --it->second.connects;
      return ReleaseResult::kReleased;
    }
    // With refuse_last, one entry with one connect gives kRefusedLast and leaves the entry and its
    // count as they were.
    if (refuse_last && services_.size() == 1) return ReleaseResult::kRefusedLast;
    *closed = std::move(it->second.service);
    services_.erase(it);
    return ReleaseResult::kClosed;
  }
  return ReleaseResult::kNotOpen;
}

std::size_t ServiceRegistry::Count() {
  base::AutoLock hold(lock_);
  return services_.size();
}

std::vector<base::scoped_refptr<BaseService>> ServiceRegistry::Snapshot() {
  std::vector<base::scoped_refptr<BaseService>> services;
  base::AutoLock hold(lock_);
  // Copies the references, so callers use the services after the lock is released.
  for (auto& entry : services_) services.push_back(entry.second.service);
  return services;
}
