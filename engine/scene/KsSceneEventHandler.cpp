/*
 * Builds the scene event handler's class record and dispatches each event to the callback
 * registered for its class, together with the handler's scene, before falling back to handleEvent.
 */
#include "scene/KsSceneEventHandler.h"

namespace {

KsRttiObject* CreateHandler() { return new KsSceneEventHandler(); }

}  // namespace

const ClassRecord* KsSceneEventHandler::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsSceneEventHandler", ksTypeId("SEHR"), &CreateHandler,
                                                     KsEventHandler::staticClassRecord(), sizeof(KsSceneEventHandler));
  return record;
}

const ClassRecord* KsSceneEventHandler::classRecord() const { return staticClassRecord(); }

void KsSceneEventHandler::handle(KsEvent* event) {
  // handleEvent also runs when the class has no callback at all.
  if (!m_callbacks.run(this, m_scene, event)) handleEvent(event);
}
