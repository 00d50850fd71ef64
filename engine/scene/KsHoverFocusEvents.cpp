/*
 * Defines the event records of the hover and focus events and their acceptance rules. An item
 * takes a hover event only with the AcceptsHover flag, and a focus event only with the Focusable
 * flag.
 */
#include "scene/KsHoverFocusEvents.h"

#include "scene/KsGraphicsItem.h"

// Each record names its base, so enter, gain and leave sit under KsHoverEvent, and the three focus
// events sit under KsFocusEvent.
KS_DEFINE_EVENT_RECORD(KsHoverEvent, KsSceneEvent)
KS_DEFINE_EVENT_RECORD(KsHoverEnterEvent, KsHoverEvent)
KS_DEFINE_EVENT_RECORD(KsHoverGainEvent, KsHoverEvent)
KS_DEFINE_EVENT_RECORD(KsHoverLeaveEvent, KsHoverEvent)
KS_DEFINE_EVENT_RECORD(KsFocusEvent, KsSceneEvent)
KS_DEFINE_EVENT_RECORD(KsFocusInEvent, KsFocusEvent)
KS_DEFINE_EVENT_RECORD(KsFocusOutEvent, KsFocusEvent)
KS_DEFINE_EVENT_RECORD(KsFocusGainEvent, KsFocusEvent)

bool KsHoverEvent::isAcceptedBy(const KsGraphicsItem* item) const {
  // A null item takes nothing.
  return item != nullptr && item->hasFlag(KsGraphicsItem::AcceptsHover);
}

bool KsFocusEvent::isAcceptedBy(const KsGraphicsItem* item) const {
  return item != nullptr && item->hasFlag(KsGraphicsItem::Focusable);
}
