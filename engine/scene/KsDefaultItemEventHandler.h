#pragma once
// An item handler that sorts the events no callback accepted into typed operations. All are empty
// but hover and focus changes, which repaint the item.

#include "scene/KsItemEventHandler.h"

class KsCharEvent;
class KsFocusEvent;
class KsHoverEvent;
class KsKeyEvent;
class KsMouseEvent;
class KsSceneDragEvent;

class KsDefaultItemEventHandler : public KsItemEventHandler {
 public:
  static const ClassRecord* staticClassRecord();

  KsDefaultItemEventHandler() = default;
  const ClassRecord* classRecord() const override;
  // Nothing for an accepted event.
  void handleEvent(KsEvent* event) override;

  // The typed operations, in the engine's slot order.
  virtual void mouseDownEvent(KsMouseEvent* event);
  virtual void mouseUpEvent(KsMouseEvent* event);
  virtual void mouseWheelEvent(KsMouseEvent* event);
  virtual void mouseMoveEvent(KsMouseEvent* event);
  virtual void mouseDoubleClickEvent(KsMouseEvent* event);
  virtual void mouseClickedEvent(KsMouseEvent* event);
  virtual void keyDownEvent(KsKeyEvent* event);
  virtual void keyUpEvent(KsKeyEvent* event);
  virtual void charEvent(KsCharEvent* event);
  virtual void hoverEnterEvent(KsHoverEvent* event);
  virtual void hoverLeaveEvent(KsHoverEvent* event);
  virtual void focusInEvent(KsFocusEvent* event);
  virtual void focusOutEvent(KsFocusEvent* event);
  virtual void dragStartEvent(KsSceneDragEvent* event);
  virtual void dragMoveEvent(KsSceneDragEvent* event);
  virtual void dragEndEvent(KsSceneDragEvent* event);
};

KS_REGISTER_CLASS(KsDefaultItemEventHandler)
