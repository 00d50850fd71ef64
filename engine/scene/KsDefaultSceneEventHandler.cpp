/*
 * Routes each unaccepted scene event by its class to a typed operation and keeps the press, drag
 * and implicit-grab state of the scene. That state is the scene's PressedItem, DragItem and
 * DraggingItem roles plus this handler's count of implicit grabs. A press picks PressedItem and
 * either starts a drag, whose taker becomes DragItem, or takes a counted implicit grab. Moves mark
 * DraggingItem and forward drag moves. A release may make a click, ends any drag with a drag end
 * and a drop, then gives back the grabs and has every view redo hover.
 */
#include "scene/KsDefaultSceneEventHandler.h"

#include <vector>

#include "core/KsGuardedPtr.h"
#include "scene/KsEventDispatcher.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"

namespace {

KsRttiObject* CreateHandler() { return new KsDefaultSceneEventHandler(); }

}  // namespace

const ClassRecord* KsDefaultSceneEventHandler::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsDefaultSceneEventHandler", ksTypeId("DSEH"), &CreateHandler,
                      KsSceneEventHandler::staticClassRecord(), sizeof(KsDefaultSceneEventHandler));
  return record;
}

const ClassRecord* KsDefaultSceneEventHandler::classRecord() const { return staticClassRecord(); }

// Only the first matching branch runs; a class matching none of the tested classes does nothing.
void KsDefaultSceneEventHandler::handleEvent(KsEvent* event) {
  if (event->isAccepted()) return;
  if (auto* mouse = ksCast<KsMouseEvent>(event)) {
    if (ksInherits<KsMouseMoveEvent>(event)) {
      mouseMoveEvent(mouse);
    } else if (ksInherits<KsMouseDownEvent>(event)) {
      mouseDownEvent(mouse);
    } else if (ksInherits<KsMouseUpEvent>(event)) {
      mouseUpEvent(mouse);
    } else if (ksInherits<KsMouseWheelEvent>(event)) {
      mouseWheelEvent(mouse);
    }
  } else if (auto* key = ksCast<KsKeyEvent>(event)) {
    if (ksInherits<KsKeyDownEvent>(event)) {
      keyDownEvent(key);
    } else if (ksInherits<KsKeyUpEvent>(event)) {
      keyUpEvent(key);
    }
  } else if (auto* character = ksCast<KsCharEvent>(event)) {
    charEvent(character);
  } else if (auto* hover = ksCast<KsHoverEvent>(event)) {
    if (ksInherits<KsHoverEnterEvent>(event)) {
      hoverEnterEvent(hover);
    } else if (ksInherits<KsHoverGainEvent>(event)) {
      hoverGainEvent(hover);
    } else if (ksInherits<KsHoverLeaveEvent>(event)) {
      hoverLeaveEvent(hover);
    }
  } else if (auto* accepted = ksCast<KsEventAcceptedEvent>(event)) {
    eventAcceptedEvent(accepted);
  } else if (auto* resize = ksCast<KsResizeEvent>(event)) {
    resizeEvent(resize);
  }
}

// Calls the scene once per counted grab, so a count of 2 means two releaseImplicitGrab calls; the
// count reaches 0 even with no scene.
void KsDefaultSceneEventHandler::releaseImplicitGrabs() {
  KsGraphicsScene* owner = scene();
  for (; m_implicitGrabs > 0; --m_implicitGrabs) {
    if (owner != nullptr) owner->releaseImplicitGrab();
  }
}

void KsDefaultSceneEventHandler::mouseDownEvent(KsMouseEvent* event) {
  KsGraphicsScene* owner = scene();
  if (owner == nullptr) return;
  // Drops grabs left from an earlier press, so afterwards the count is at most the one grab this
  // press may add.
  releaseImplicitGrabs();
  // A click after a drag is a click: the drag is over once the mouse is pressed again.
  owner->setRoleItem(KsGraphicsScene::DraggingItem, nullptr);
  KsGraphicsItem* item = event->receiver(owner);
  // Set even when null, so a press on empty space leaves no pressed item for the release.
  owner->setRoleItem(KsGraphicsScene::PressedItem, item);
  if (item == nullptr) return;
  if (item->hasFlag(KsGraphicsItem::Movable)) {
    event->setTarget(item);
    KsDragStartEvent dragStart;
    dragStart.copyFrom(*event);
    owner->sendEvent(item, &dragStart);
    // DragItem is whoever accepted the drag start, or null if no item took it; a KsSceneDragEvent
    // is accepted only by movable items.
    owner->setRoleItem(KsGraphicsScene::DragItem, dragStart.acceptedBy());
  } else if ((item->acceptedMouseButtons() & event->button()) != 0 &&
             (item->focusPolicy() & KsGraphicsItem::ClickFocus) != 0) {
    // Only a non-movable item that accepts the pressed button and takes click focus gets a grab;
    // it is counted so mouseUpEvent can release it.
    ++m_implicitGrabs;
    owner->grabMouse(item, true);
  }
}

void KsDefaultSceneEventHandler::mouseMoveEvent(KsMouseEvent* event) {
  KsGraphicsScene* owner = scene();
  if (owner == nullptr) return;
  KsGraphicsItem* dragItem = owner->roleItem(KsGraphicsScene::DragItem);
  if (dragItem == nullptr) {
    owner->setRoleItem(KsGraphicsScene::DraggingItem, nullptr);
    return;
  }
  event->setTarget(dragItem);
  // Marks that the mouse moved during a drag, so mouseUpEvent sends no click; press, move and
  // release on a movable item give drag events but no clicked event.
  owner->setRoleItem(KsGraphicsScene::DraggingItem, dragItem);
  KsDragMoveEvent dragMove;
  dragMove.copyFrom(*event);
  owner->sendEvent(dragItem, &dragMove);
}

void KsDefaultSceneEventHandler::mouseUpEvent(KsMouseEvent* event) {
  KsGraphicsScene* owner = scene();
  if (owner == nullptr) return;
  // Sending events below can destroy this handler; the guard then turns null and the remaining
  // steps are skipped.
  const KsGuardedPtr alive(this);
  if (KsGraphicsItem* pressed = owner->roleItem(KsGraphicsScene::PressedItem)) {
    if (event->receiver(owner) == pressed) {
      event->setTarget(pressed);
      event->mapToItem(pressed);
      const KsPoint at = event->itemPos();
      const bool dragged = owner->roleItem(KsGraphicsScene::DraggingItem) != nullptr;
      // A click needs no drag since the press, and a release point inside the item's bounding rect
      // in item coordinates.
      if (!dragged && pressed->boundingRect().contains(KsPointF(at.x, at.y))) {
        KsMouseClickedEvent clicked(pressed);
        clicked.copyMouseData(*event);
        owner->sendEvent(&clicked);
      }
    } else {
      // Straight to the pressed item: through the scene the copy would come back here, and go to
      // the grabber again.
      KsMouseUpEvent release(*static_cast<KsMouseUpEvent*>(event));
      // The copy starts unaccepted so the pressed item can take it on its own.
      release.ignore();
      KsEventDispatcher::instance()->deliverTo(pressed, &release);
      event->accept();
    }
  }
  if (alive.get() == nullptr) return;
  if (KsGraphicsItem* dragItem = owner->roleItem(KsGraphicsScene::DragItem)) {
    event->setTarget(dragItem);
    // Cleared before the end and drop are sent, so anything they trigger sees no drag in progress.
    owner->setRoleItem(KsGraphicsScene::DragItem, nullptr);
    KsDragEndEvent dragEnd;
    dragEnd.copyFrom(*event);
    owner->sendEvent(dragItem, &dragEnd);
    KsDragDropEvent drop;
    drop.copyMouseData(*event);
    drop.setDraggedItem(dragItem);
    owner->sendEvent(&drop);
  }
  // Hover is only redone when grabs were held, because the view handler skips hover updates while
  // the scene has a mouse grabber.
  if (alive.get() == nullptr || m_implicitGrabs == 0) return;
  releaseImplicitGrabs();
  KsUpdateHoverEvent updateHover(event);
  // A local copy, so the loop is unaffected if the scene's views change while the events are sent.
  const std::vector<KsGraphicsView*> views = owner->views();
  for (KsGraphicsView* view : views) KsEventDispatcher::instance()->sendToView(view, &updateHover);
}

void KsDefaultSceneEventHandler::mouseWheelEvent(KsMouseEvent*) {}

void KsDefaultSceneEventHandler::keyDownEvent(KsKeyEvent*) {}

void KsDefaultSceneEventHandler::keyUpEvent(KsKeyEvent*) {}

void KsDefaultSceneEventHandler::charEvent(KsCharEvent*) {}

void KsDefaultSceneEventHandler::hoverEnterEvent(KsHoverEvent*) {}

void KsDefaultSceneEventHandler::hoverGainEvent(KsHoverEvent*) {}

void KsDefaultSceneEventHandler::hoverLeaveEvent(KsHoverEvent*) {}

void KsDefaultSceneEventHandler::eventAcceptedEvent(KsEventAcceptedEvent* event) {
  KsGraphicsScene* owner = scene();
  auto* accepted = ksCast<KsSceneEvent>(event->acceptedEvent());
  // Only an accepted press counts; its taker, which may differ from the receiver picked in
  // mouseDownEvent, becomes PressedItem.
  if (owner == nullptr || accepted == nullptr || !ksInherits<KsMouseDownEvent>(accepted)) return;
  owner->setRoleItem(KsGraphicsScene::PressedItem, accepted->acceptedBy());
}

void KsDefaultSceneEventHandler::resizeEvent(KsResizeEvent*) {}
