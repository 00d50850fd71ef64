#pragma once
// The process-wide table of typed properties: a name registered once by a class, with the accessor
// that converts between KsVariant and that class's setter and getter. Used on the user-interface
// thread.

#include <map>
#include <memory>

#include "core/KsPropertyAccessor.h"
#include "core/KsSharedHolder.h"
#include "core/KsSingleton.h"
#include "core/KsString.h"

class PropertyRegistry {
 public:
  static PropertyRegistry* instance() { return KsSingleton<PropertyRegistry>::instance(); }

  // Replaces any accessor registered under the name before. Always true.
  bool registerProperty(const KsString& name, std::unique_ptr<KsPropertyAccessor> accessor);
  bool contains(const KsString& name) const;
  // The name's accessor when it serves the object's class; null otherwise.
  const KsPropertyAccessor* accessorFor(const KsRttiObject* object, const KsString& name) const;

 private:
  KsSharedHolder<std::map<KsString, std::shared_ptr<KsPropertyAccessor>>> m_accessors;
};
