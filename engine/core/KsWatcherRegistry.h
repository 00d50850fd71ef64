#pragma once
// Watched pointer variables: code that calls out while holding a raw pointer to an object the call
// may destroy keeps the pointer in a KsScopedWatch, which reads null once the object is gone.
// Used on the user-interface thread.

#include <unordered_map>
#include <vector>

#include "core/KsSingleton.h"

class KsObject;

class KsWatcherRegistry {
 public:
  static KsWatcherRegistry* instance() { return KsSingleton<KsWatcherRegistry>::instance(); }
  static KsWatcherRegistry* existing() { return KsSingleton<KsWatcherRegistry>::existing(); }

  // Nothing for a variable that points nowhere.
  void watch(KsObject** variable);
  void unwatch(KsObject** variable);
  // Sets every variable watching the object to null.
  void objectDestroyed(KsObject* object);
  // Variables watching the object now.
  int watcherCount(KsObject* object) const;

 private:
  std::unordered_map<KsObject*, std::vector<KsObject**>> m_watchers;
};

// Watches its own pointer for the lifetime of the scope, so no return path can leave a registration
// that would later write into a dead stack slot.
class KsScopedWatch {
 public:
  explicit KsScopedWatch(KsObject* object);
  ~KsScopedWatch();
  KsScopedWatch(const KsScopedWatch&) = delete;
  KsScopedWatch& operator=(const KsScopedWatch&) = delete;

  // Null once the object is destroyed.
  KsObject* get() const { return m_object; }

 private:
  KsObject* m_object;
};
