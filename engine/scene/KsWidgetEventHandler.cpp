/*
 * Handles a widget's events. Receivers on the optional signal dispatcher see each event first and
 * can stop it by accepting it; otherwise the default item handler's typed operations run. The
 * overrides here copy press, hover and focus states onto the background frame item and move the
 * widget by each drag step. While the pointer is over a movable item that is not a frame window,
 * they push the hand cursor and pop it again on leave or destruction. m_cursorPushed keeps every
 * push paired with exactly one pop.
 */
#include "scene/KsWidgetEventHandler.h"

#include "core/KsEventSignalDispatch.h"
#include "core/KsGuardedPtr.h"
#include "scene/KsCursorManager.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "window/KsFrameWindow.h"

namespace {

constexpr int kPointingHand = 13;

KsRttiObject* CreateHandler() { return new KsWidgetEventHandler(); }

// A movable widget other than a frame window shows the hand.
bool ShowsHand(const KsGraphicsItem* item) {
  return item != nullptr && item->hasFlag(KsGraphicsItem::Movable) && !ksInherits<KsFrameWindow>(item);
}

// Null when the background is not a frame item; every caller then skips the state change.
KsGraphicsFrameItem* FrameOf(KsGraphicsItem* background) { return ksCast<KsGraphicsFrameItem>(background); }

}  // namespace

const ClassRecord* KsWidgetEventHandler::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsWidgetEventHandler", ksTypeId("KSEH"), &CreateHandler,
                      KsDefaultItemEventHandler::staticClassRecord(), sizeof(KsWidgetEventHandler));
  return record;
}

const ClassRecord* KsWidgetEventHandler::classRecord() const { return staticClassRecord(); }

KsWidgetEventHandler::~KsWidgetEventHandler() {
  // The dispatcher exists only if eventSignals was called; deleting a null pointer does nothing.
  delete m_signals;
  // Pops only a cursor this handler pushed, so a handler destroyed during a hover restores the
  // cursor without unbalancing the manager's stack.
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
    // A receiver may delete this handler; the guard is checked after dispatch so that nothing then
    // touches its members.
    const KsGuardedPtr alive(this);
    m_signals->dispatch(item(), event);
    if (alive.get() == nullptr || event->isAccepted()) return;
  }
  KsDefaultItemEventHandler::handleEvent(event);
}

void KsWidgetEventHandler::mouseDownEvent(KsMouseEvent* event) {
  // The pressed state follows the button, and the event is accepted whether or not there is a
  // frame.
  if (KsGraphicsFrameItem* frame = FrameOf(m_background)) frame->setPressed(true);
  event->accept();
}

void KsWidgetEventHandler::mouseUpEvent(KsMouseEvent* event) {
  if (KsGraphicsFrameItem* frame = FrameOf(m_background)) frame->setPressed(false);
  event->accept();
}

void KsWidgetEventHandler::hoverEnterEvent(KsHoverEvent* event) {
  // Requests a repaint of the item on each hover change.
  if (item() != nullptr) item()->update();
  if (KsGraphicsFrameItem* frame = FrameOf(m_background)) frame->setHovered(true);
  KsCursorManager* cursors = KsCursorManager::instance();
  // A repeated enter cannot push twice; the push saves the cursor that was current before the hand
  // replaces it.
  if (ShowsHand(item()) && !m_cursorPushed && cursors != nullptr) {
    cursors->pushCursor();
    cursors->setCursorShape(kPointingHand);
    m_cursorPushed = true;
  }
  event->accept();
}

void KsWidgetEventHandler::hoverLeaveEvent(KsHoverEvent* event) {
  if (item() != nullptr) item()->update();
  if (KsGraphicsFrameItem* frame = FrameOf(m_background)) frame->setHovered(false);
  // The flag is cleared before popping, and a pop happens only after a push, so a leave without an
  // enter, or a second leave, pops nothing.
  if (m_cursorPushed) {
    m_cursorPushed = false;
    if (KsCursorManager* cursors = KsCursorManager::instance()) cursors->popCursor();
  }
  event->accept();
}

// Unlike the mouse and hover events, focus changes are not accepted here.
void KsWidgetEventHandler::focusInEvent(KsFocusEvent*) {
  if (item() != nullptr) item()->update();
  if (KsGraphicsFrameItem* frame = FrameOf(m_background)) frame->setFocused(true);
}

void KsWidgetEventHandler::focusOutEvent(KsFocusEvent*) {
  if (item() != nullptr) item()->update();
  if (KsGraphicsFrameItem* frame = FrameOf(m_background)) frame->setFocused(false);
}

void KsWidgetEventHandler::dragStartEvent(KsSceneDragEvent* event) { event->accept(); }

void KsWidgetEventHandler::dragMoveEvent(KsSceneDragEvent* event) {
  // Only a KsDragMoveEvent carries a movement, which is added to the position: at (10, 20) a
  // movement of (3, -4) gives (13, 16). Other drag events are still accepted.
  if (auto* move = ksCast<KsDragMoveEvent>(event); move != nullptr && item() != nullptr) {
    const KsPoint movement = move->movement();
    item()->setPos(item()->x() + movement.x, item()->y() + movement.y);
  }
  event->accept();
}

void KsWidgetEventHandler::dragEndEvent(KsSceneDragEvent* event) { event->accept(); }
