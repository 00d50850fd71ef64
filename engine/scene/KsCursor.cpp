/*
 * Registers the cursor class without a factory, and gives each cursor the manager's shared record
 * for its shape.
 */
#include "scene/KsCursor.h"

#include "scene/KsCursorManager.h"

const ClassRecord* KsCursor::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsCursor", ksTypeId("CUOR"), nullptr,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsCursor));
  return record;
}

KsCursor::KsCursor(int shape) {
  // Once the manager has been destroyed at exit, data stays null.
  if (KsCursorManager* manager = KsCursorManager::instance()) m_data = manager->cursorFor(shape);
}

const ClassRecord* KsCursor::classRecord() const { return staticClassRecord(); }
