/*
 * Keeps one accessor per property name. A later registration under the same name overwrites the
 * earlier one, and every look-up passes through the accessor's appliesTo check.
 */
#include "core/PropertyRegistry.h"

bool PropertyRegistry::registerProperty(const KsString& name, std::unique_ptr<KsPropertyAccessor> accessor) {
  m_accessors.edit()[name] = std::move(accessor);
  return true;
}

bool PropertyRegistry::contains(const KsString& name) const { return m_accessors->count(name) != 0; }

const KsPropertyAccessor* PropertyRegistry::accessorFor(const KsRttiObject* object, const KsString& name) const {
  const auto found = m_accessors->find(name);
  // A known name whose accessor rejects the object reads the same as an unknown name.
  if (found == m_accessors->end() || !found->second->appliesTo(object)) return nullptr;
  return found->second.get();
}
