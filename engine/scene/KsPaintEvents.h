#pragma once
// Painting of the window: the exposed rectangle with the painter to draw it with, and the request to
// erase the background.

#include "scene/KsEvent.h"
#include "scene/KsGeometry.h"

class KsPainter;
class KsWindow;

class KsPaintEvent : public KsSceneEvent {
  KS_EVENT_RECORD

 public:
  // Null once the window is gone.
  KsWindow* window() const;
  void setWindow(KsWindow* window);
  // In window coordinates; empty for the whole window.
  KsRectF exposedRect() const { return m_exposed; }
  void setExposedRect(const KsRectF& rect) { m_exposed = rect; }
  KsPainter* painter() const { return m_painter; }
  void setPainter(KsPainter* painter) { m_painter = painter; }

 private:
  KsGuardedPtr m_window;
  KsRectF m_exposed;
  KsPainter* m_painter = nullptr;  // not owned
};

class KsEraseBkgndEvent : public KsSceneEvent {
  KS_EVENT_RECORD

 public:
  KsWindow* window() const;
  void setWindow(KsWindow* window);

 private:
  KsGuardedPtr m_window;
};

KS_REGISTER_CLASS(KsPaintEvent)
KS_REGISTER_CLASS(KsEraseBkgndEvent)
