/*
 * Registers the default item event handler and sends each event that is not yet accepted to one
 * virtual hook per event class. Most hooks do nothing; hover and focus hooks ask the handled item
 * to repaint. Subclasses override the hooks they need.
 */
#include "scene/KsDefaultItemEventHandler.h"

#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"

namespace {

KsRttiObject* CreateHandler() { return new KsDefaultItemEventHandler(); }

}  // namespace

const ClassRecord* KsDefaultItemEventHandler::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsDefaultItemEventHandler", ksTypeId("DIEH"), &CreateHandler,
                      KsItemEventHandler::staticClassRecord(), sizeof(KsDefaultItemEventHandler));
  return record;
}

const ClassRecord* KsDefaultItemEventHandler::classRecord() const { return staticClassRecord(); }

void KsDefaultItemEventHandler::handleEvent(KsEvent* event) {
  // An event someone has already accepted reaches no hook.
  if (event->isAccepted()) return;
  // ksCast picks the family and ksInherits picks the kind. The first matching test wins, so if one
  // listed class derived from another listed later, the later hook would never be reached for it.
  if (auto* mouse = ksCast<KsMouseEvent>(event)) {
    if (ksInherits<KsMouseDownEvent>(event)) {
      mouseDownEvent(mouse);
    } else if (ksInherits<KsMouseUpEvent>(event)) {
      mouseUpEvent(mouse);
    } else if (ksInherits<KsMouseWheelEvent>(event)) {
      mouseWheelEvent(mouse);
    } else if (ksInherits<KsMouseMoveEvent>(event)) {
      mouseMoveEvent(mouse);
    } else if (ksInherits<KsMouseDbClickEvent>(event)) {
      mouseDoubleClickEvent(mouse);
    } else if (ksInherits<KsMouseClickedEvent>(event)) {
      mouseClickedEvent(mouse);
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
    } else if (ksInherits<KsHoverLeaveEvent>(event)) {
      hoverLeaveEvent(hover);
    }
  } else if (auto* focus = ksCast<KsFocusEvent>(event)) {
    if (ksInherits<KsFocusInEvent>(event)) {
      focusInEvent(focus);
    } else if (ksInherits<KsFocusOutEvent>(event)) {
      focusOutEvent(focus);
    }
  } else if (auto* drag = ksCast<KsSceneDragEvent>(event)) {
    if (ksInherits<KsDragStartEvent>(event)) {
      dragStartEvent(drag);
    } else if (ksInherits<KsDragMoveEvent>(event)) {
      dragMoveEvent(drag);
    } else if (ksInherits<KsDragEndEvent>(event)) {
      dragEndEvent(drag);
    }
  }
}

void KsDefaultItemEventHandler::mouseDownEvent(KsMouseEvent*) {}

void KsDefaultItemEventHandler::mouseUpEvent(KsMouseEvent*) {}

void KsDefaultItemEventHandler::mouseWheelEvent(KsMouseEvent*) {}

void KsDefaultItemEventHandler::mouseMoveEvent(KsMouseEvent*) {}

void KsDefaultItemEventHandler::mouseDoubleClickEvent(KsMouseEvent*) {}

void KsDefaultItemEventHandler::mouseClickedEvent(KsMouseEvent*) {}

void KsDefaultItemEventHandler::keyDownEvent(KsKeyEvent*) {}

void KsDefaultItemEventHandler::keyUpEvent(KsKeyEvent*) {}

void KsDefaultItemEventHandler::charEvent(KsCharEvent*) {}

void KsDefaultItemEventHandler::hoverEnterEvent(KsHoverEvent*) {
  // With no item attached nothing happens; otherwise the item is repainted so it can show its
  // hover state.
  if (item() != nullptr) item()->update();
}

void KsDefaultItemEventHandler::hoverLeaveEvent(KsHoverEvent*) {
  if (item() != nullptr) item()->update();
}

void KsDefaultItemEventHandler::focusInEvent(KsFocusEvent*) {
  // Focus changes repaint the same way, so the item can show whether it has focus.
  if (item() != nullptr) item()->update();
}

void KsDefaultItemEventHandler::focusOutEvent(KsFocusEvent*) {
  if (item() != nullptr) item()->update();
}

// The drag hooks, like the mouse, key and character ones, are empty, so the default handler leaves
// those events unaccepted for whoever handles them next.
void KsDefaultItemEventHandler::dragStartEvent(KsSceneDragEvent*) {}

void KsDefaultItemEventHandler::dragMoveEvent(KsSceneDragEvent*) {}

void KsDefaultItemEventHandler::dragEndEvent(KsSceneDragEvent*) {}
