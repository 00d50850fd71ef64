#pragma once
// Named properties of one object: a name whose registered accessor serves the object's class goes
// through that accessor; any other name lives in the object's own map. Graphics items keep one of
// these. Used on the user-interface thread.

#include <map>

#include "core/KsRttiObject.h"
#include "core/KsSharedHolder.h"
#include "core/KsString.h"
#include "core/KsVariant.h"

class KsDynamicProperties {
 public:
  void setProperty(KsRttiObject* owner, const KsString& name, const KsVariant& value);
  // A null variant for a name that was never set.
  KsVariant property(const KsRttiObject* owner, const KsString& name) const;
  bool hasProperty(const KsRttiObject* owner, const KsString& name) const;

 private:
  KsSharedHolder<std::map<KsString, KsVariant>> m_values;
};
