#pragma once
// A reference to an engine object that reads null once the object is destroyed, through the
// object's guard in the GuardRegistry. Used on the user-interface thread.

#include "core/GuardRegistry.h"
#include "core/KsRttiObject.h"

class KsGuardedPtr {
 public:
  KsGuardedPtr() = default;
  explicit KsGuardedPtr(KsRttiObject* object);
  // A copy of a pointer whose object is gone is null.
  KsGuardedPtr(const KsGuardedPtr& other);
  KsGuardedPtr& operator=(const KsGuardedPtr& other);
  ~KsGuardedPtr() { reset(); }

  KsRttiObject* get() const { return m_guard != nullptr ? m_guard->object : nullptr; }
  // The object as the class the holder knows it to be.
  template <typename T>
  T* as() const {
    return static_cast<T*>(get());
  }
  explicit operator bool() const { return get() != nullptr; }
  void reset();

 private:
  void share(KsRegistryGuard* guard);

  KsRegistryGuard* m_guard = nullptr;
};
