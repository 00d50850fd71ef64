#include "scene/KsWidgetEventHandler.h"

#include "core/KsEventSignalDispatch.h"
#include "core/KsGuardedPtr.h"
#include "scene/KsCursorManager.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"

namespace {

constexpr int kPointingHand = 13;

KsRttiObject* CreateHandler() { return new KsWidgetEventHandler(); }

// A movable widget other than a frame window (which is known by name until it exists) shows the hand.
bool ShowsHand(const KsGraphicsItem* item) {
  static const KsString frameWindow(u"KsFrameWindow");
  return item != nullptr && item->hasFlag(KsGraphicsItem::Movable) && !item->isKindOf(frameWindow);
}

}  // namespace

const ClassRecord* KsWidgetEventHandler::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsWidgetEventHandler", ksTypeId("KSEH"), &CreateHandler,
                      KsDefaultItemEventHandler::staticClassRecord(), sizeof(KsWidgetEventHandler));
  return record;
}

const ClassRecord* KsWidgetEventHandler::classRecord() const { return staticClassRecord(); }

KsWidgetEventHandler::~KsWidgetEventHandler() {
  delete m_signals;
  if (m_cursorPushed) {
    if (KsCursorManager* cursors = KsCursorManager::instance()) cursors->popCursor();
  }
}

KsEventSignalDispatch* KsWidgetEventHandler::eventSignals() {
  if (m_signals == nullptr) m_signals = new KsEventSignalDispatch();
  return m_signals;
}

void KsWidgetEventHandler::handleEvent(KsEvent* event) {
  if (m_signals != nullptr) {
    const KsGuardedPtr alive(this);
    m_signals->dispatch(item(), event);
    if (alive.get() == nullptr || event->isAccepted()) return;
  }
  KsDefaultItemEventHandler::handleEvent(event);
}

void KsWidgetEventHandler::mouseDownEvent(KsMouseEvent* event) { event->accept(); }

void KsWidgetEventHandler::mouseUpEvent(KsMouseEvent* event) { event->accept(); }

void KsWidgetEventHandler::hoverEnterEvent(KsHoverEvent* event) {
  if (item() != nullptr) item()->update();
  KsCursorManager* cursors = KsCursorManager::instance();
  if (ShowsHand(item()) && !m_cursorPushed && cursors != nullptr) {
    cursors->pushCursor();
    cursors->setCursorShape(kPointingHand);
    m_cursorPushed = true;
  }
  event->accept();
}

void KsWidgetEventHandler::hoverLeaveEvent(KsHoverEvent* event) {
  if (item() != nullptr) item()->update();
  if (m_cursorPushed) {
    m_cursorPushed = false;
    if (KsCursorManager* cursors = KsCursorManager::instance()) cursors->popCursor();
  }
  event->accept();
}

void KsWidgetEventHandler::focusInEvent(KsFocusEvent*) {
  if (item() != nullptr) item()->update();
}

void KsWidgetEventHandler::focusOutEvent(KsFocusEvent*) {
  if (item() != nullptr) item()->update();
}

void KsWidgetEventHandler::dragStartEvent(KsSceneDragEvent* event) { event->accept(); }

void KsWidgetEventHandler::dragMoveEvent(KsSceneDragEvent* event) {
  if (auto* move = ksCast<KsDragMoveEvent>(event); move != nullptr && item() != nullptr) {
    const KsPoint movement = move->movement();
    item()->setPos(item()->x() + movement.x, item()->y() + movement.y);
  }
  event->accept();
}

void KsWidgetEventHandler::dragEndEvent(KsSceneDragEvent* event) { event->accept(); }
