#include "framework/ServiceRegistry.h"

#include "vpbase/LazyInstance.h"

namespace {

base::LazyInstance<ServiceRegistry> g_registry;

}  // namespace

ServiceRegistry& ServiceRegistry::Get() { return g_registry.Get(); }

BaseService* ServiceRegistry::GetOrCreate(int mode, const std::string& name) {
  {
    base::AutoLock hold(lock_);
    auto found = services_.find(name);
    if (found != services_.end()) {
      if (!(found->second.service->mode() & mode)) return nullptr;
      ++found->second.connects;
      return found->second.service.get();
    }
  }
  auto made = base::MakeRefCounted<BaseService>(mode);
  if (!made->Init(name)) return nullptr;

  base::scoped_refptr<BaseService> lost;  // dropped after the lock: its destruction waits
  base::AutoLock hold(lock_);
  auto found = services_.find(name);
  if (found == services_.end()) {
    services_[name] = Entry { made, 1 };
    return made.get();
  }
  // Another caller opened the name meanwhile: answer as if it had been found at the start.
  lost = std::move(made);
  if (!(found->second.service->mode() & mode)) return nullptr;
  ++found->second.connects;
  return found->second.service.get();
}

base::scoped_refptr<BaseService> ServiceRegistry::Find(const void* handle) {
  if (!handle) return nullptr;
  base::AutoLock hold(lock_);
  for (auto& entry : services_) {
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
  for (auto& entry : services_) services.push_back(entry.second.service);
  return services;
}
