#pragma once
// The scene handler of every window: presses pick the pressed item and start drags of movable
// items or implicit mouse grabs of click-focus items; releases inside the pressed item make a
// click; moves drag; the release ends the drag with a drop and lets the implicit grabs go.

#include "scene/KsSceneEventHandler.h"

class KsCharEvent;
class KsEventAcceptedEvent;
class KsHoverEvent;
class KsKeyEvent;
class KsMouseEvent;
class KsResizeEvent;

class KsDefaultSceneEventHandler : public KsSceneEventHandler {
 public:
  static const ClassRecord* staticClassRecord();

  KsDefaultSceneEventHandler() = default;
  const ClassRecord* classRecord() const override;
  // Nothing for an accepted event.
  void handleEvent(KsEvent* event) override;

  // The typed operations, in the engine's slot order.
  virtual void mouseDownEvent(KsMouseEvent* event);
  virtual void mouseUpEvent(KsMouseEvent* event);
  virtual void mouseWheelEvent(KsMouseEvent* event);
  virtual void mouseMoveEvent(KsMouseEvent* event);
  virtual void keyDownEvent(KsKeyEvent* event);
  virtual void keyUpEvent(KsKeyEvent* event);
  virtual void charEvent(KsCharEvent* event);
  virtual void hoverEnterEvent(KsHoverEvent* event);
  virtual void hoverGainEvent(KsHoverEvent* event);
  virtual void hoverLeaveEvent(KsHoverEvent* event);
  virtual void eventAcceptedEvent(KsEventAcceptedEvent* event);
  virtual void resizeEvent(KsResizeEvent* event);

  int implicitGrabCount() const { return m_implicitGrabs; }

 private:
  void releaseImplicitGrabs();

  int m_implicitGrabs = 0;
};

KS_REGISTER_CLASS(KsDefaultSceneEventHandler)
