/*
 * Records and default routing of the base events. A plain event has no receiver and no item
 * accepts it. A scene event goes to its target and any item may take it, while an accepted-event
 * notice is taken by no item.
 */
#include "scene/KsEvent.h"

#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsView.h"

KS_DEFINE_EVENT_RECORD(KsEvent, KsRttiObject)
KS_DEFINE_EVENT_RECORD(KsSceneEvent, KsEvent)
KS_DEFINE_EVENT_RECORD(KsEventAcceptedEvent, KsSceneEvent)

void KsEvent::mapToView(KsGraphicsView*) {}

void KsEvent::mapToItem(KsGraphicsItem*) {}

KsGraphicsItem* KsEvent::receiver(KsGraphicsScene*) { return nullptr; }

KsGraphicsItem* KsEvent::receiverFor(KsGraphicsItem*) { return nullptr; }

bool KsEvent::isAcceptedBy(const KsGraphicsItem*) const { return false; }

KsGraphicsItem* KsSceneEvent::receiver(KsGraphicsScene*) { return target(); }

KsGraphicsItem* KsSceneEvent::receiverFor(KsGraphicsItem* item) {
  // A null item gives no receiver; otherwise the receiver is looked up in the item's own scene.
  return item != nullptr ? receiver(item->scene()) : nullptr;
}

bool KsSceneEvent::isAcceptedBy(const KsGraphicsItem*) const { return true; }

KsGraphicsItem* KsSceneEvent::target() const { return m_target.as<KsGraphicsItem>(); }

KsGraphicsItem* KsSceneEvent::acceptedBy() const { return m_acceptedBy.as<KsGraphicsItem>(); }

KsGraphicsView* KsSceneEvent::source() const { return m_source.as<KsGraphicsView>(); }

// Target, taker and source are each held as a guarded pointer and read back through as<>.
void KsSceneEvent::setTarget(KsGraphicsItem* item) { m_target = KsGuardedPtr(item); }

void KsSceneEvent::setAcceptedBy(KsGraphicsItem* item) { m_acceptedBy = KsGuardedPtr(item); }

void KsSceneEvent::setSource(KsGraphicsView* view) { m_source = KsGuardedPtr(view); }

bool KsEventAcceptedEvent::isAcceptedBy(const KsGraphicsItem*) const { return false; }
