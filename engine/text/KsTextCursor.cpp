/*
 * Registers the cursor with the class registry; its factory makes one with no document at position
 * 0. The constructor stores the document and position as given, without clamping them to any text.
 */
#include "text/KsTextCursor.h"

namespace {

KsRttiObject* CreateCursor() { return new KsTextCursor(); }

}  // namespace

const ClassRecord* KsTextCursor::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsTextCursor", ksTypeId("KTCR"), &CreateCursor,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsTextCursor));
  return record;
}

KsTextCursor::KsTextCursor(KsTextDocument* document, int position) : m_document(document), m_position(position) {}

const ClassRecord* KsTextCursor::classRecord() const { return staticClassRecord(); }
