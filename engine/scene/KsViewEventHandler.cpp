/*
 * Registers the view handler class with its factory and its base's class record. Each event goes
 * first to the callback registered for its class, and handleEvent runs only when that run returns
 * false.
 */
#include "scene/KsViewEventHandler.h"

namespace {

KsRttiObject* CreateHandler() { return new KsViewEventHandler(); }

}  // namespace

const ClassRecord* KsViewEventHandler::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsViewEventHandler", ksTypeId("VEHR"), &CreateHandler,
                                                     KsEventHandler::staticClassRecord(), sizeof(KsViewEventHandler));
  return record;
}

const ClassRecord* KsViewEventHandler::classRecord() const { return staticClassRecord(); }

void KsViewEventHandler::handle(KsEvent* event) {
  if (!m_callbacks.run(this, m_view, event)) handleEvent(event);
}
