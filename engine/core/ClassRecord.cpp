/*
 * Builds class records, allocates instances from the memory pool, creates them through the factory
 * and walks the base chain for type tests.
 */
#include "core/ClassRecord.h"

#include <atomic>

#include "core/MemoryPool.h"

namespace {

std::atomic<int> g_lastCounterId {0};

}  // namespace

ClassRecord::ClassRecord(const char* name, int typeId, Factory factory, const ClassRecord* base, int instanceSize)
    : m_name(name),
      m_base(base),
      m_typeId(typeId != 0 ? typeId : ++g_lastCounterId),
      m_factory(factory),
      m_instanceSize(instanceSize) {}

void* ClassRecord::allocate() const { return mp_alloc(static_cast<unsigned>(m_instanceSize)); }

void ClassRecord::deallocate(void* p) const { mp_free(p); }

KsRttiObject* ClassRecord::create() const { return m_factory != nullptr ? m_factory() : nullptr; }

bool ClassRecord::inherits(const ClassRecord* other) const {
  // Starts at this record, so a class inherits itself.
  for (const ClassRecord* record = this; record != nullptr; record = record->m_base) {
    if (record == other) return true;
  }
  return false;
}
