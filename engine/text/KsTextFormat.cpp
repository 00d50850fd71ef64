/*
 * Registers the block format with the class registry; its factory makes a default format that is
 * not width-dependent and has value 0.
 */
#include "text/KsTextFormat.h"

namespace {

KsRttiObject* CreateFormat() { return new KsTextFormat(); }

}  // namespace

const ClassRecord* KsTextFormat::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsTextFormat", ksTypeId("TFAT"), &CreateFormat,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsTextFormat));
  return record;
}

const ClassRecord* KsTextFormat::classRecord() const { return staticClassRecord(); }
