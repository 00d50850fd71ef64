/*
 * Adds no behaviour of its own: the "dll" scheme serves what registerResourceBundle stores in the
 * base's map.
 */
#include "resource/KsResourceMappingDLL.h"

namespace {

KsRttiObject* CreateMapping() { return new KsResourceMappingDLL(); }

}  // namespace

const ClassRecord* KsResourceMappingDLL::staticClassRecord() {
  // Its parent is the KsResourceMapping record, so the library's inherits check accepts it.
  static const ClassRecord* record = new ClassRecord("KsResourceMappingDLL", ksTypeId("RMLL"), &CreateMapping,
                                                     KsResourceMapping::staticClassRecord(), sizeof(KsResourceMappingDLL));
  return record;
}

const ClassRecord* KsResourceMappingDLL::classRecord() const { return staticClassRecord(); }
