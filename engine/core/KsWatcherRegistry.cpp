/*
 * Keeps, for each watched object, the addresses of the pointer variables that refer to it, so
 * objectDestroyed can write null into each one before dropping the object's entry. unwatch leaves
 * a null hole instead of erasing, watch fills the first hole before growing the vector, and
 * watcherCount subtracts the holes. KsScopedWatch registers the address of its own member, which
 * stays fixed because the class cannot be copied.
 */
#include "core/KsWatcherRegistry.h"

#include <algorithm>

void KsWatcherRegistry::watch(KsObject** variable) {
  if (*variable == nullptr) return;
  std::vector<KsObject**>& watchers = m_watchers[*variable];
  const auto empty = std::find(watchers.begin(), watchers.end(), nullptr);
  if (empty != watchers.end()) {
    *empty = variable;
  } else {
    watchers.push_back(variable);
  }
}

void KsWatcherRegistry::unwatch(KsObject** variable) {
  if (*variable == nullptr) return;
  const auto found = m_watchers.find(*variable);
  if (found == m_watchers.end()) return;
  // Every slot equal to the variable becomes a hole, so a variable watched twice is dropped in one
  // call.
  std::replace(found->second.begin(), found->second.end(), variable, static_cast<KsObject**>(nullptr));
}

void KsWatcherRegistry::objectDestroyed(KsObject* object) {
  const auto found = m_watchers.find(object);
  if (found == m_watchers.end()) return;
  for (KsObject** variable : found->second) {
    if (variable != nullptr) *variable = nullptr;
  }
  m_watchers.erase(found);
}

int KsWatcherRegistry::watcherCount(KsObject* object) const {
  const auto found = m_watchers.find(object);
  if (found == m_watchers.end()) return 0;
  return static_cast<int>(found->second.size()) -
         static_cast<int>(std::count(found->second.begin(), found->second.end(), nullptr));
}

KsScopedWatch::KsScopedWatch(KsObject* object) : m_object(object) {
  if (KsWatcherRegistry* registry = KsWatcherRegistry::instance()) registry->watch(&m_object);
}

KsScopedWatch::~KsScopedWatch() {
  if (KsWatcherRegistry* registry = KsWatcherRegistry::existing()) registry->unwatch(&m_object);
}
