#include "core/KsGuardedPtr.h"

KsGuardedPtr::KsGuardedPtr(KsRttiObject* object) {
  GuardRegistry* registry = GuardRegistry::instance();
  if (object == nullptr || registry == nullptr) return;
  share(registry->guardFor(object));
}

KsGuardedPtr::KsGuardedPtr(const KsGuardedPtr& other) { share(other.m_guard); }

KsGuardedPtr& KsGuardedPtr::operator=(const KsGuardedPtr& other) {
  if (&other == this) return *this;
  KsRegistryGuard* source = other.m_guard;
  // Hold the source first: releasing our own guard may be what frees it when both are the same.
  if (source != nullptr && source->object != nullptr) ++source->count;
  reset();
  if (source != nullptr && source->object != nullptr) m_guard = source;
  return *this;
}

void KsGuardedPtr::share(KsRegistryGuard* guard) {
  if (guard == nullptr || guard->object == nullptr) return;
  ++guard->count;
  m_guard = guard;
}

void KsGuardedPtr::reset() {
  KsRegistryGuard* guard = m_guard;
  if (guard == nullptr) return;
  m_guard = nullptr;
  if (GuardRegistry* registry = GuardRegistry::existing()) {
    registry->release(guard);
  } else if (--guard->count == 0) {
    delete guard;  // the registry is gone at exit and no longer owns it
  }
}
