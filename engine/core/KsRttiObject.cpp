/*
 * Defines the root class record, made once on first use with no factory and no parent, and sends
 * the storage of every KsRttiObject through the memory pool.
 */
#include "core/KsRttiObject.h"

#include "core/MemoryPool.h"

const ClassRecord* KsRttiObject::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsRttiObject", ksTypeId("KROT"), nullptr, nullptr, sizeof(KsRttiObject));
  return record;
}

const ClassRecord* KsRttiObject::classRecord() const { return staticClassRecord(); }

KsRttiObject::~KsRttiObject() = default;

void* KsRttiObject::operator new(std::size_t size) noexcept { return ks_allocate(size); }

void KsRttiObject::operator delete(void* p) noexcept { mp_free(p); }
