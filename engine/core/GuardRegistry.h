#pragma once
// The registry behind guarded pointers: one counted guard per guarded object, made on demand and
// cleared when the object is destroyed. Guards of destroyed objects wait in a released list until
// no guarded pointer holds them; then they are reused or deleted in a compaction. Used on the
// user-interface thread.

#include "core/KsPoolAllocator.h"
#include "core/KsSharedHolder.h"
#include "core/KsSingleton.h"

class KsRttiObject;

struct KsRegistryGuard {
  KsRttiObject* object;  // null once the object is gone or forgotten
  int count;
};

class GuardRegistry {
 public:
  static constexpr int kInitialThreshold = 1000;
  using GuardMap = KsPoolMap<const KsRttiObject*, KsRegistryGuard*>;
  using ReleasedList = KsPoolVector<KsRegistryGuard*>;

  static GuardRegistry* instance() { return KsSingleton<GuardRegistry>::instance(); }
  static GuardRegistry* existing() { return KsSingleton<GuardRegistry>::existing(); }

  GuardRegistry() = default;
  GuardRegistry(const GuardRegistry&) = delete;
  GuardRegistry& operator=(const GuardRegistry&) = delete;
  ~GuardRegistry();

  // The object's guard, made (or a released one reused) when it has none. The count is not changed.
  KsRegistryGuard* guardFor(KsRttiObject* object);
  // Drops one hold on the guard; the last hold on a live object's guard forgets the object.
  void release(KsRegistryGuard* guard);
  // Clears the object's guard; true when it had one.
  bool objectDestroyed(const KsRttiObject* object);

  int releasedCount() const { return static_cast<int>(m_released->size()); }
  int compactionThreshold() const { return m_threshold; }

 private:
  void compact();

  KsSharedHolder<GuardMap> m_guards;
  KsSharedHolder<ReleasedList> m_released;
  int m_threshold = kInitialThreshold;
};
