/*
 * Registers the validator class, with a factory that passes 0. Its three checks return fixed
 * answers whatever the value.
 */
#include "text/KsDocumentValidater.h"

namespace {

KsRttiObject* CreateValidater() { return new KsDocumentValidater(0); }

}  // namespace

const ClassRecord* KsDocumentValidater::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsDocumentValidater", ksTypeId("DVER"), &CreateValidater,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsDocumentValidater));
  return record;
}

// The value is only stored and returned by value(); no check reads it.
KsDocumentValidater::KsDocumentValidater(int value) : m_value(value) {}

const ClassRecord* KsDocumentValidater::classRecord() const { return staticClassRecord(); }

bool KsDocumentValidater::firstCheck() const { return false; }

bool KsDocumentValidater::secondCheck() const { return true; }

bool KsDocumentValidater::thirdCheck() const { return true; }
