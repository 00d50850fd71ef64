/*
 * Records and copy helpers for drag events: only a non-null movable item accepts one, and copyFrom
 * takes the mouse event's positions and button.
 */
#include "scene/KsDragEvents.h"

#include "scene/KsGraphicsItem.h"
#include "scene/KsMouseEvents.h"

KS_DEFINE_EVENT_RECORD(KsSceneDragEvent, KsSceneEvent)
KS_DEFINE_EVENT_RECORD(KsDragStartEvent, KsSceneDragEvent)
KS_DEFINE_EVENT_RECORD(KsDragMoveEvent, KsSceneDragEvent)
KS_DEFINE_EVENT_RECORD(KsDragEndEvent, KsSceneDragEvent)

bool KsSceneDragEvent::isAcceptedBy(const KsGraphicsItem* item) const {
  return item != nullptr && item->hasFlag(KsGraphicsItem::Movable);
}

void KsSceneDragEvent::copyFrom(const KsMouseEvent& mouseEvent) {
  m_screenPos = mouseEvent.screenPos();
  m_windowPos = mouseEvent.windowPos();
  m_viewportPos = mouseEvent.viewportPos();
  m_scenePos = mouseEvent.scenePos();
  m_button = mouseEvent.button();
}

void KsDragMoveEvent::copyFrom(const KsMouseEvent& mouseEvent) {
  KsSceneDragEvent::copyFrom(mouseEvent);
  // For a mouse event that is not a move, the movement is left as it was.
  if (const auto* move = ksCast<KsMouseMoveEvent>(&mouseEvent)) m_movement = move->movement();
}
