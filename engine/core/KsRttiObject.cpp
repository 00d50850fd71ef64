#include "core/KsRttiObject.h"

#include "core/ClassRegistry.h"
#include "core/GuardRegistry.h"
#include "core/MemoryPool.h"

const ClassRecord* KsRttiObject::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsRttiObject", ksTypeId("KROT"), nullptr, nullptr, sizeof(KsRttiObject));
  return record;
}

const ClassRecord* KsRttiObject::classRecord() const { return staticClassRecord(); }

KsRttiObject::~KsRttiObject() {
  // No registry yet means no guard was ever made.
  if (GuardRegistry* guards = GuardRegistry::existing()) guards->objectDestroyed(this);
}

bool KsRttiObject::isKindOf(const KsString& className) const {
  const ClassRegistry* registry = ClassRegistry::instance();
  const ClassRecord* record = registry != nullptr ? registry->findByName(className) : nullptr;
  return record != nullptr && isKindOf(record);
}

void* KsRttiObject::operator new(std::size_t size) noexcept { return ks_allocate(size); }

void KsRttiObject::operator delete(void* p) noexcept { mp_free(p); }
