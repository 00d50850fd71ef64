/*
 * Indexes records by name and by id in two shared maps, written through edit() and read through
 * ->; look-ups return null when absent.
 */
#include "core/ClassRegistry.h"

#include "core/ClassRecord.h"

void ClassRegistry::registerClass(const ClassRecord* record, const KsString& name, int typeId) {
  // A clash on either key leaves both maps untouched, so the first record for a name or id stays.
  if (containsName(name) || containsId(typeId)) return;
  m_byName.edit().emplace(name, record);
  m_byId.edit().emplace(typeId, record);
}

bool ClassRegistry::containsName(const KsString& name) const { return m_byName->count(name) != 0; }

const ClassRecord* ClassRegistry::findByName(const KsString& name) const {
  const auto found = m_byName->find(name);
  return found == m_byName->end() ? nullptr : found->second;
}

bool ClassRegistry::containsId(int typeId) const { return m_byId->count(typeId) != 0; }

const ClassRecord* ClassRegistry::findById(int typeId) const {
  const auto found = m_byId->find(typeId);
  return found == m_byId->end() ? nullptr : found->second;
}
