#include "core/GuardRegistry.h"

#include <algorithm>

GuardRegistry::~GuardRegistry() {
  // Guarded pointers that outlive the registry still point at their guards: leave those alone.
  for (const auto& entry : m_guards.get()) {
    entry.second->object = nullptr;
    if (entry.second->count == 0) delete entry.second;
  }
  for (KsRegistryGuard* guard : m_released.get()) {
    if (guard->count == 0) delete guard;
  }
}

KsRegistryGuard* GuardRegistry::guardFor(KsRttiObject* object) {
  const auto found = m_guards->find(object);
  if (found != m_guards->end()) return found->second;
  KsRegistryGuard* guard = nullptr;
  // A released guard that a stale guarded pointer still holds would make that pointer read the new
  // object: only a guard nobody holds is reused.
  if (!m_released->empty() && m_released->back()->count == 0) {
    guard = m_released->back();
    m_released.edit().pop_back();
    guard->object = object;
  } else {
    guard = new KsRegistryGuard {object, 0};
  }
  m_guards.edit().emplace(object, guard);
  return guard;
}

void GuardRegistry::release(KsRegistryGuard* guard) {
  if (--guard->count == 0 && guard->object != nullptr) objectDestroyed(guard->object);
}

bool GuardRegistry::objectDestroyed(const KsRttiObject* object) {
  const auto found = m_guards->find(object);
  if (found == m_guards->end()) return false;
  KsRegistryGuard* guard = found->second;
  guard->object = nullptr;
  m_released.edit().push_back(guard);
  compact();
  m_guards.edit().erase(object);
  return true;
}

void GuardRegistry::compact() {
  if (static_cast<int>(m_released->size()) <= m_threshold) return;
  ReleasedList& released = m_released.edit();
  const auto kept = std::remove_if(released.begin(), released.end(), [](KsRegistryGuard* guard) {
    if (guard->count != 0) return false;
    delete guard;
    return true;
  });
  const bool removedAny = kept != released.end();
  released.erase(kept, released.end());
  if (!removedAny) {
    m_threshold *= 2;
    return;
  }
  m_threshold = std::max(static_cast<int>(released.size()), kInitialThreshold);
}
