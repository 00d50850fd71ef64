/*
 * Each call first asks the PropertyRegistry for a typed accessor matching the owner's class and
 * name, and falls back to the object's own map only when there is none, so a name with an accessor
 * never reaches the map.
 */
#include "core/KsDynamicProperties.h"

#include "core/PropertyRegistry.h"

namespace {

const KsPropertyAccessor* TypedAccessor(const KsRttiObject* owner, const KsString& name) {
  const PropertyRegistry* registry = PropertyRegistry::instance();
  // Without a registry there are no accessors and every name lives in the map.
  return registry != nullptr ? registry->accessorFor(owner, name) : nullptr;
}

}  // namespace

void KsDynamicProperties::setProperty(KsRttiObject* owner, const KsString& name, const KsVariant& value) {
  if (const KsPropertyAccessor* accessor = TypedAccessor(owner, name)) {
    accessor->set(owner, value);
    return;
  }
  // Inserts the name or overwrites its earlier value.
  m_values.edit()[name] = value;
}

KsVariant KsDynamicProperties::property(const KsRttiObject* owner, const KsString& name) const {
  if (const KsPropertyAccessor* accessor = TypedAccessor(owner, name)) return accessor->get(owner);
  const auto found = m_values->find(name);
  return found == m_values->end() ? KsVariant() : found->second;
}

bool KsDynamicProperties::hasProperty(const KsRttiObject* owner, const KsString& name) const {
  return TypedAccessor(owner, name) != nullptr || m_values->count(name) != 0;
}
