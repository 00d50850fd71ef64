#pragma once
// The drag of a movable item: start, moves and end, each carrying the positions and the button of
// the mouse event that caused it. Taken by movable items; they go to their target only.

#include "scene/KsEvent.h"
#include "scene/KsGeometry.h"

class KsMouseEvent;

class KsSceneDragEvent : public KsSceneEvent {
  KS_EVENT_RECORD

 public:
  bool isAcceptedBy(const KsGraphicsItem* item) const override;
  // Takes the mouse event's screen, window, viewport and scene positions and its button.
  virtual void copyFrom(const KsMouseEvent& mouseEvent);

  KsPoint screenPos() const { return m_screenPos; }
  KsPoint windowPos() const { return m_windowPos; }
  KsPoint viewportPos() const { return m_viewportPos; }
  KsPoint scenePos() const { return m_scenePos; }
  int button() const { return m_button; }

 private:
  KsPoint m_screenPos;
  KsPoint m_windowPos;
  KsPoint m_viewportPos;
  KsPoint m_scenePos;
  int m_button = 0;
};

class KsDragStartEvent : public KsSceneDragEvent {
  KS_EVENT_RECORD
};

class KsDragMoveEvent : public KsSceneDragEvent {
  KS_EVENT_RECORD

 public:
  // Also the movement, when the mouse event is a move.
  void copyFrom(const KsMouseEvent& mouseEvent) override;

  KsPoint movement() const { return m_movement; }
  void setMovement(const KsPoint& movement) { m_movement = movement; }

 private:
  KsPoint m_movement;
};

class KsDragEndEvent : public KsSceneDragEvent {
  KS_EVENT_RECORD
};

KS_REGISTER_CLASS(KsSceneDragEvent)
KS_REGISTER_CLASS(KsDragStartEvent)
KS_REGISTER_CLASS(KsDragMoveEvent)
KS_REGISTER_CLASS(KsDragEndEvent)
