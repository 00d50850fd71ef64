#pragma once
// Mouse events: presses, releases, moves, the wheel, double clicks and clicks, in window, viewport,
// scene and item coordinates. The receiver is searched once per event: the mouse grabber, else the
// topmost item under the point that accepts the button, the search stopping after an item that
// blocks input below.

#include <cstdint>

#include "scene/KsEvent.h"
#include "scene/KsGeometry.h"

class KsMouseEvent : public KsSceneEvent {
  KS_EVENT_RECORD

 public:
  // Single bits, as in an item's accepted buttons.
  enum Button { NoButton = 0, LeftButton = 1, RightButton = 2, MiddleButton = 4 };

  KsMouseEvent() = default;

  // The scene position from the viewport position.
  void mapToView(KsGraphicsView* view) override;
  // The item position from the scene position.
  void mapToItem(KsGraphicsItem* item) override;
  KsGraphicsItem* receiver(KsGraphicsScene* scene) override;
  // No button, or a button the item accepts.
  bool isAcceptedBy(const KsGraphicsItem* item) const override;

  KsPoint screenPos() const { return m_screenPos; }
  void setScreenPos(const KsPoint& pos) { m_screenPos = pos; }
  // The client position in the window.
  KsPoint windowPos() const { return m_windowPos; }
  void setWindowPos(const KsPoint& pos) { m_windowPos = pos; }
  KsPoint viewportPos() const { return m_viewportPos; }
  void setViewportPos(const KsPoint& pos) { m_viewportPos = pos; }
  KsPoint scenePos() const { return m_scenePos; }
  void setScenePos(const KsPoint& pos) { m_scenePos = pos; }
  KsPoint itemPos() const { return m_itemPos; }
  void setItemPos(const KsPoint& pos) { m_itemPos = pos; }
  int button() const { return m_button; }
  void setButton(int button) { m_button = button; }
  // From a non-client window message.
  bool isNonClient() const { return m_nonClient; }
  void setNonClient(bool nonClient) { m_nonClient = nonClient; }
  // What the window message passes along (the hit-test code of a non-client press).
  std::uintptr_t messageData() const { return m_messageData; }
  void setMessageData(std::uintptr_t data) { m_messageData = data; }
  // Set once the receiver has been searched for.
  bool isResolved() const { return m_resolved; }

  // Takes the other event's positions, button, non-client flag and message data.
  void copyMouseData(const KsMouseEvent& other);

 protected:
  // The topmost item under the scene position that accepts the event, searched once.
  KsGraphicsItem* itemUnderMouse(KsGraphicsScene* scene);

 private:
  KsPoint m_screenPos;
  KsPoint m_windowPos;
  KsPoint m_viewportPos;
  KsPoint m_scenePos;
  KsPoint m_itemPos;
  int m_button = NoButton;
  bool m_resolved = false;
  bool m_nonClient = false;
  std::uintptr_t m_messageData = 0;
};

class KsSceneMouseEvent : public KsMouseEvent {
  KS_EVENT_RECORD
};

class KsMouseDownEvent : public KsMouseEvent {
  KS_EVENT_RECORD
};

class KsMouseUpEvent : public KsMouseEvent {
  KS_EVENT_RECORD
};

class KsMouseDbClickEvent : public KsMouseEvent {
  KS_EVENT_RECORD
};

class KsMouseHoverEvent : public KsMouseEvent {
  KS_EVENT_RECORD
};

class KsMouseLeaveEvent : public KsMouseEvent {
  KS_EVENT_RECORD
};

// Goes to the grabber, else the target, else the focus item.
class KsMouseWheelEvent : public KsMouseEvent {
  KS_EVENT_RECORD

 public:
  KsGraphicsItem* receiver(KsGraphicsScene* scene) override;
  // Only a focusable item.
  bool isAcceptedBy(const KsGraphicsItem* item) const override;

  double delta() const { return m_delta; }
  void setDelta(double delta) { m_delta = delta; }
  // The mouse message's key and button state.
  int keyState() const { return m_keyState; }
  void setKeyState(int state) { m_keyState = state; }
  // Turned up: a delta of at least 1e-8.
  bool isUp() const;

 private:
  int m_keyState = 0;
  double m_delta = 0.0;
};

// Goes to the grabber, else the target, else the hovered item, else the item under the mouse.
class KsMouseMoveEvent : public KsMouseEvent {
  KS_EVENT_RECORD

 public:
  KsGraphicsItem* receiver(KsGraphicsScene* scene) override;

  // The viewport position minus that of the window's previous mouse event.
  KsPoint movement() const { return m_movement; }
  void setMovement(const KsPoint& movement) { m_movement = movement; }

 private:
  KsPoint m_movement;
};

// A press and release inside one item; goes to that item.
class KsMouseClickedEvent : public KsMouseEvent {
  KS_EVENT_RECORD

 public:
  KsMouseClickedEvent() = default;
  explicit KsMouseClickedEvent(KsGraphicsItem* clicked);

  KsGraphicsItem* receiver(KsGraphicsScene* scene) override;
  KsGraphicsItem* receiverFor(KsGraphicsItem* item) override;

  // Null once the item is gone.
  KsGraphicsItem* clickedItem() const;
  void setClickedItem(KsGraphicsItem* item);

 private:
  KsGuardedPtr m_clicked;
};

// The end of a drag, offered to the drop target under the mouse.
class KsDragDropEvent : public KsMouseEvent {
  KS_EVENT_RECORD

 public:
  // The target, else the item under the mouse (never the grabber).
  KsGraphicsItem* receiver(KsGraphicsScene* scene) override;
  // An item other than the dragged one that accepts drops and is visible and enabled.
  bool isAcceptedBy(const KsGraphicsItem* item) const override;

  KsGraphicsItem* draggedItem() const;
  void setDraggedItem(KsGraphicsItem* item);

 private:
  KsGuardedPtr m_dragged;
};

// The mouse came back from the window's non-client area.
class KsMouseNcToClientEvent : public KsSceneEvent {
  KS_EVENT_RECORD
};

// Asks the views to evaluate hover again with a mouse event (not owned).
class KsUpdateHoverEvent : public KsSceneEvent {
  KS_EVENT_RECORD

 public:
  KsUpdateHoverEvent() = default;
  explicit KsUpdateHoverEvent(KsMouseEvent* mouseEvent) : m_mouseEvent(mouseEvent) {}

  KsMouseEvent* mouseEvent() const { return m_mouseEvent; }

 private:
  KsMouseEvent* m_mouseEvent = nullptr;
};

KS_REGISTER_CLASS(KsMouseEvent)
KS_REGISTER_CLASS(KsSceneMouseEvent)
KS_REGISTER_CLASS(KsMouseDownEvent)
KS_REGISTER_CLASS(KsMouseUpEvent)
KS_REGISTER_CLASS(KsMouseWheelEvent)
KS_REGISTER_CLASS(KsMouseMoveEvent)
KS_REGISTER_CLASS(KsMouseDbClickEvent)
KS_REGISTER_CLASS(KsMouseClickedEvent)
KS_REGISTER_CLASS(KsMouseHoverEvent)
KS_REGISTER_CLASS(KsMouseLeaveEvent)
KS_REGISTER_CLASS(KsDragDropEvent)
KS_REGISTER_CLASS(KsMouseNcToClientEvent)
KS_REGISTER_CLASS(KsUpdateHoverEvent)
