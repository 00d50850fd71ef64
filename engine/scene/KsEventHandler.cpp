/*
 * Registers KsEventHandler in the class registry, with a factory that builds a plain handler, and
 * gives it an empty default handleEvent.
 */
#include "scene/KsEventHandler.h"

namespace {

KsRttiObject* CreateHandler() { return new KsEventHandler(); }

}  // namespace

const ClassRecord* KsEventHandler::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsEventHandler", ksTypeId("EHER"), &CreateHandler,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsEventHandler));
  return record;
}

const ClassRecord* KsEventHandler::classRecord() const { return staticClassRecord(); }

void KsEventHandler::handleEvent(KsEvent*) {}
