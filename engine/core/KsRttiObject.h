#pragma once
// The root of the engine's classes: every object answers its class record, and lives on the memory
// pool (a failed allocation gives null and runs no constructor).

#include <cstddef>

#include "core/ClassRecord.h"

class KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();

  KsRttiObject() = default;
  KsRttiObject(const KsRttiObject&) = delete;
  KsRttiObject& operator=(const KsRttiObject&) = delete;
  virtual const ClassRecord* classRecord() const;
  // Guarded pointers to the object read null from here on.
  virtual ~KsRttiObject();

  bool isKindOf(const ClassRecord* record) const { return classRecord()->inherits(record); }
  // False for a name that is not registered.
  bool isKindOf(const KsString& className) const;

  static void* operator new(std::size_t size) noexcept;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void* p) noexcept;
};

// Whether the object's class is T or derives from it.
template <typename T>
bool ksInherits(const KsRttiObject* object) {
  return object != nullptr && object->isKindOf(T::staticClassRecord());
}

// The object as a T when its class is T or derives from it, else null.
template <typename T>
T* ksCast(KsRttiObject* object) {
  return object != nullptr && object->isKindOf(T::staticClassRecord()) ? static_cast<T*>(object) : nullptr;
}

template <typename T>
const T* ksCast(const KsRttiObject* object) {
  return object != nullptr && object->isKindOf(T::staticClassRecord()) ? static_cast<const T*>(object) : nullptr;
}
