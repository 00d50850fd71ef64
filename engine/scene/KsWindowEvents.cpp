/*
 * Defines the window event records and how they are routed. Window events go to the scene's frame
 * window item, and resizes are accepted only by visible items. A hit test maps its viewport point
 * to the scene and then to an item, and looks up its topmost accepting widget only once.
 */
#include "scene/KsWindowEvents.h"

#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "window/KsFrameWindow.h"
#include "window/KsWindow.h"

KS_DEFINE_EVENT_RECORD(KsWinEventBase, KsSceneEvent)
KS_DEFINE_EVENT_RECORD(KsResizeEvent, KsWinEventBase)
KS_DEFINE_EVENT_RECORD(KsMoveEvent, KsWinEventBase)
KS_DEFINE_EVENT_RECORD(KsWinOnShowEvent, KsWinEventBase)
KS_DEFINE_EVENT_RECORD(KsWinEvent, KsWinEventBase)
KS_DEFINE_EVENT_RECORD(KsNcHitTestEvent, KsWinEvent)
KS_DEFINE_EVENT_RECORD(KsWinCommandEventBase, KsWinEventBase)
KS_DEFINE_EVENT_RECORD(KsWinCommandEvent, KsWinCommandEventBase)
KS_DEFINE_EVENT_RECORD(KsWinSysCommandEvent, KsWinCommandEventBase)
KS_DEFINE_EVENT_RECORD(KsWindowEvent, KsWinEventBase)

KsGraphicsItem* KsWinEventBase::receiver(KsGraphicsScene* scene) {
  if (scene == nullptr) return nullptr;
  // Any other item in the frame window role, or no item at all, gives no receiver.
  KsGraphicsItem* frame = scene->roleItem(KsGraphicsScene::FrameWindowItem);
  return ksInherits<KsFrameWindow>(frame) ? frame : nullptr;
}

bool KsResizeEvent::isAcceptedBy(const KsGraphicsItem* item) const { return item != nullptr && item->isVisible(); }

KsWindow* KsWinOnShowEvent::window() const { return m_window.as<KsWindow>(); }

void KsWinOnShowEvent::setWindow(KsWindow* window) { m_window = KsGuardedPtr(window); }

void KsNcHitTestEvent::mapToView(KsGraphicsView* view) {
  // receiver and mapToItem both read the scene position set here; a null view leaves it unchanged.
  if (view != nullptr) m_scenePos = view->mapViewportToScene(m_viewportPos);
}

void KsNcHitTestEvent::mapToItem(KsGraphicsItem* item) {
  if (item != nullptr) m_itemPos = item->mapFromScene(m_scenePos).toPoint();
}

KsGraphicsItem* KsNcHitTestEvent::receiver(KsGraphicsScene* scene) {
  if (scene == nullptr) return nullptr;
  // A target that is already set is returned as is. m_resolved makes the scene search run at most
  // once, so a miss stays null instead of being searched again.
  if (target() != nullptr || m_resolved) return target();
  m_resolved = true;
  KsGraphicsItem* item = scene->topmostAcceptingItem(m_scenePos, *this);
  if (item != nullptr) setTarget(item);
  return item;
}

bool KsNcHitTestEvent::isAcceptedBy(const KsGraphicsItem* item) const {
  return ksInherits<KsWidgetItem>(item);
}
