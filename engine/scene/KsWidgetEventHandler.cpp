#include "scene/KsWidgetEventHandler.h"

#include "core/KsEventSignalDispatch.h"
#include "core/KsGuardedPtr.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"

namespace {

KsRttiObject* CreateHandler() { return new KsWidgetEventHandler(); }

}  // namespace

const ClassRecord* KsWidgetEventHandler::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsWidgetEventHandler", ksTypeId("KSEH"), &CreateHandler,
                      KsDefaultItemEventHandler::staticClassRecord(), sizeof(KsWidgetEventHandler));
  return record;
}

const ClassRecord* KsWidgetEventHandler::classRecord() const { return staticClassRecord(); }

KsWidgetEventHandler::~KsWidgetEventHandler() { delete m_signals; }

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
  event->accept();
}

void KsWidgetEventHandler::hoverLeaveEvent(KsHoverEvent* event) {
  if (item() != nullptr) item()->update();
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
