/*
 * Routes mouse events to items and maps their positions. The view turns the viewport position into
 * a scene position, the receiver is chosen per event kind, and the item position is derived from
 * the scene position. The search for the item under the mouse runs at most once per event and is
 * remembered in it. Clicked and dragged items are held through guarded pointers that read null
 * once the item is gone.
 */
#include "scene/KsMouseEvents.h"

#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"

KS_DEFINE_EVENT_RECORD(KsMouseEvent, KsSceneEvent)
KS_DEFINE_EVENT_RECORD(KsSceneMouseEvent, KsMouseEvent)
KS_DEFINE_EVENT_RECORD(KsMouseDownEvent, KsMouseEvent)
KS_DEFINE_EVENT_RECORD(KsMouseUpEvent, KsMouseEvent)
KS_DEFINE_EVENT_RECORD(KsMouseWheelEvent, KsMouseEvent)
KS_DEFINE_EVENT_RECORD(KsMouseMoveEvent, KsMouseEvent)
KS_DEFINE_EVENT_RECORD(KsMouseDbClickEvent, KsMouseEvent)
KS_DEFINE_EVENT_RECORD(KsMouseClickedEvent, KsMouseEvent)
KS_DEFINE_EVENT_RECORD(KsMouseHoverEvent, KsMouseEvent)
KS_DEFINE_EVENT_RECORD(KsMouseLeaveEvent, KsMouseEvent)
KS_DEFINE_EVENT_RECORD(KsDragDropEvent, KsMouseEvent)
KS_DEFINE_EVENT_RECORD(KsMouseNcToClientEvent, KsSceneEvent)
KS_DEFINE_EVENT_RECORD(KsUpdateHoverEvent, KsSceneEvent)

namespace {

// The smallest delta that counts as turning up, so zero and negative deltas count as down.
constexpr double kWheelUpThreshold = 1e-8;

}  // namespace

void KsMouseEvent::mapToView(KsGraphicsView* view) {
  // A null view leaves the scene position as it was set.
  if (view != nullptr) m_scenePos = view->mapViewportToScene(m_viewportPos);
}

void KsMouseEvent::mapToItem(KsGraphicsItem* item) {
  // The item's mapped floating point is turned back into an integer point with toPoint.
  if (item != nullptr) m_itemPos = item->mapFromScene(m_scenePos).toPoint();
}

KsGraphicsItem* KsMouseEvent::receiver(KsGraphicsScene* scene) {
  if (scene == nullptr) return nullptr;
  // A grabber takes the event before any search or target.
  if (KsGraphicsItem* grabber = scene->mouseGrabberItem()) return grabber;
  return itemUnderMouse(scene);
}

KsGraphicsItem* KsMouseEvent::itemUnderMouse(KsGraphicsScene* scene) {
  // A preset target, or an earlier search, answers without searching again. A search that found
  // nothing returns null again too.
  if (target() != nullptr || m_resolved) return target();
  m_resolved = true;
  // m_resolved is already set, so a miss is remembered, and only a found item becomes the target.
  KsGraphicsItem* item = scene->topmostAcceptingItem(m_scenePos, *this);
  if (item != nullptr) setTarget(item);
  return item;
}

bool KsMouseEvent::isAcceptedBy(const KsGraphicsItem* item) const {
  // Buttons are single bits, so a right press (2) reaches an item accepting 3 (left and right) but
  // not one accepting only 1.
  return item != nullptr && (m_button == NoButton || (item->acceptedMouseButtons() & m_button) != 0);
}

// The resolved flag and the target are not copied, so the copy searches for its own receiver.
void KsMouseEvent::copyMouseData(const KsMouseEvent& other) {
  m_screenPos = other.m_screenPos;
  m_windowPos = other.m_windowPos;
  m_viewportPos = other.m_viewportPos;
  m_scenePos = other.m_scenePos;
  m_itemPos = other.m_itemPos;
  m_button = other.m_button;
  m_nonClient = other.m_nonClient;
  m_messageData = other.m_messageData;
}

KsGraphicsItem* KsMouseWheelEvent::receiver(KsGraphicsScene* scene) {
  if (scene == nullptr) return nullptr;
  if (KsGraphicsItem* grabber = scene->mouseGrabberItem()) return grabber;
  if (KsGraphicsItem* item = target()) return item;
  // Unlike a press, a wheel with no grabber or target goes to the focus item, not to the item
  // under the mouse.
  return scene->focusItem();
}

bool KsMouseWheelEvent::isAcceptedBy(const KsGraphicsItem* item) const {
  return item != nullptr && item->hasFlag(KsGraphicsItem::Focusable);
}

bool KsMouseWheelEvent::isUp() const { return m_delta >= kWheelUpThreshold; }

KsGraphicsItem* KsMouseMoveEvent::receiver(KsGraphicsScene* scene) {
  if (scene == nullptr) return nullptr;
  if (KsGraphicsItem* grabber = scene->mouseGrabberItem()) return grabber;
  if (KsGraphicsItem* item = target()) return item;
  // A hovered item keeps the moves before any item under the mouse is searched.
  if (KsGraphicsItem* hovered = scene->roleItem(KsGraphicsScene::HoveredItem)) return hovered;
  return itemUnderMouse(scene);
}

// The scene is not consulted; the result is null once the clicked item is gone.
KsGraphicsItem* KsMouseClickedEvent::receiver(KsGraphicsScene*) { return clickedItem(); }

KsMouseClickedEvent::KsMouseClickedEvent(KsGraphicsItem* clicked) { setClickedItem(clicked); }

// Whatever item is offered, the clicked item is returned.
KsGraphicsItem* KsMouseClickedEvent::receiverFor(KsGraphicsItem*) { return clickedItem(); }

KsGraphicsItem* KsMouseClickedEvent::clickedItem() const { return m_clicked.as<KsGraphicsItem>(); }

void KsMouseClickedEvent::setClickedItem(KsGraphicsItem* item) { m_clicked = KsGuardedPtr(item); }

KsGraphicsItem* KsDragDropEvent::receiver(KsGraphicsScene* scene) {
  // No grabber check here, so a drop goes to the item under the mouse even while another item
  // grabs the mouse.
  return scene != nullptr ? itemUnderMouse(scene) : nullptr;
}

bool KsDragDropEvent::isAcceptedBy(const KsGraphicsItem* item) const {
  // Excluding the dragged item keeps it from being dropped onto itself.
  return item != nullptr && item != draggedItem() && item->acceptsDrops() && item->isVisible() && item->isEnabled();
}

KsGraphicsItem* KsDragDropEvent::draggedItem() const { return m_dragged.as<KsGraphicsItem>(); }

void KsDragDropEvent::setDraggedItem(KsGraphicsItem* item) { m_dragged = KsGuardedPtr(item); }
