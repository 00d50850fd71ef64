/*
 * Implements the delivery chain. sendToView runs the view's handler, maps the event to the view
 * and passes it to sendEvent. sendEvent runs the scene's handler, then gives the item picked by
 * the event's receiver rule to deliverTo, which sets the target and walks up the parents or down
 * the children. Each handler call is guarded, so destroying the view, scene or item stops
 * delivery. An acceptance is recorded on the item and announced to its scene as a
 * KsEventAcceptedEvent, through a nested sendEvent.
 */
#include "scene/KsEventDispatcher.h"

#include <vector>

#include "core/KsGuardedPtr.h"
#include "scene/KsEvent.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "scene/KsItemEventHandler.h"
#include "scene/KsSceneEventHandler.h"
#include "scene/KsViewEventHandler.h"

KsEventDispatcher* KsEventDispatcher::instance() {
  // A function-local static, so there is one dispatcher for the process, built on the first call.
  static KsEventDispatcher dispatcher;
  return &dispatcher;
}

bool KsEventDispatcher::sendEvent(KsGraphicsScene* scene, KsEvent* event) {
  if (scene == nullptr || event == nullptr) return false;
  if (KsSceneEventHandler* handler = scene->eventHandler()) {
    const KsTrackableHold alive(scene);
    handler->handle(event);
    // Ends here when the scene's handler destroyed the scene or accepted the event; otherwise the
    // receiver rule still gets its turn.
    if (!alive.alive() || event->isAccepted()) return event->isAccepted();
  }
  return deliverTo(event->receiver(scene), event);
}

bool KsEventDispatcher::deliverTo(KsGraphicsItem* item, KsEvent* event) {
  auto* sceneEvent = ksCast<KsSceneEvent>(event);
  // Events that are not scene events, or have no receiving item, are offered to nobody; the result
  // is their current accepted flag, and false for a null event.
  if (item == nullptr || sceneEvent == nullptr) return event != nullptr && event->isAccepted();
  sceneEvent->setTarget(item);
  event->mapToItem(item);
  if (event->propagatesDown()) {
    offerDownward(item, sceneEvent);
  } else {
    offerUpward(item, sceneEvent);
  }
  return event->isAccepted();
}

bool KsEventDispatcher::sendToView(KsGraphicsView* view, KsEvent* event) {
  if (view == nullptr || event == nullptr) return false;
  // The source is recorded before the view's handler runs, so that handler already sees it.
  if (auto* sceneEvent = ksCast<KsSceneEvent>(event)) sceneEvent->setSource(view);
  if (KsViewEventHandler* handler = view->eventHandler()) {
    const KsGuardedPtr alive(view);
    handler->handle(event);
    if (alive.get() == nullptr || event->isAccepted()) return event->isAccepted();
  }
  // Mapped only once the view's handler has declined, so that handler sees the coordinates the
  // event arrived with.
  event->mapToView(view);
  return sendEvent(view->scene(), event);
}

bool KsEventDispatcher::offer(KsGraphicsItem* item, KsSceneEvent* event, int depth, int travellingMode) {
  KsItemEventHandler* handler = item->eventHandler();
  // True means "go on with the next item": an item without a handler, with a disabled handler or
  // refused by the event is skipped, not an end of the walk.
  if (handler == nullptr || !handler->isEnabled() || !event->isAcceptedBy(item)) return true;
  // Depth 0 is the item the walk started from and always gets its turn; a parent at depth 1 whose
  // handler lacks the HandlesClimbing bit is passed over.
  if (depth != 0 && (handler->modes() & travellingMode) == 0) return true;
  const KsGuardedPtr alive(item);
  handler->handle(event);
  return alive.get() != nullptr;
}

void KsEventDispatcher::announceAccepted(KsGraphicsItem* item, KsSceneEvent* event) {
  // Marked before the announcement is sent, so handlers of the KsEventAcceptedEvent can see which
  // item took it.
  event->setAcceptedBy(item);
  KsEventAcceptedEvent accepted(event);
  sendEvent(item->scene(), &accepted);
}

void KsEventDispatcher::offerUpward(KsGraphicsItem* item, KsSceneEvent* event) {
  // Saved and restored, so a nested or later walk with the same event counts from the same start:
  // target 0, parent 1, grandparent 2.
  const int startDepth = event->m_upwardDepth;
  while (item != nullptr) {
    if (!offer(item, event, event->m_upwardDepth, KsItemEventHandler::HandlesClimbing)) break;
    if (event->isAccepted()) {
      announceAccepted(item, event);
      break;
    }
    item = item->parentItem();
    ++event->m_upwardDepth;
  }
  event->m_upwardDepth = startDepth;
}

void KsEventDispatcher::offerDownward(KsGraphicsItem* item, KsSceneEvent* event) {
  if (!offer(item, event, event->m_downwardDepth, KsItemEventHandler::HandlesDescending)) return;
  if (event->isAccepted()) {
    announceAccepted(item, event);
    return;
  }
  // Sorting leaves the children in ascending stacking order, so the reverse walk below offers them
  // topmost first.
  item->ensureChildrenSorted();
  // Handlers may delete children (or the item) while their siblings wait.
  std::vector<KsGuardedPtr> children;
  children.reserve(item->children().size());
  for (KsGraphicsItem* child : item->children()) children.emplace_back(child);
  ++event->m_downwardDepth;
  // Stops as soon as any descendant accepts; children destroyed by an earlier handler give a null
  // guard and are skipped.
  for (auto child = children.rbegin(); child != children.rend() && !event->isAccepted(); ++child) {
    if (auto* alive = child->as<KsGraphicsItem>()) offerDownward(alive, event);
  }
  --event->m_downwardDepth;
}
