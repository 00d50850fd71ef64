#pragma once
// Shows one scene in one native window. The view turns the scene's dirty rectangles into one
// pending window rectangle, paints the exposed part of the window by asking the scene to draw,
// holds the handler that every input event of the window passes first, and maps points between
// window, viewport, scene and screen. Lives on the user-interface thread.

#include <vector>

#include "core/KsObject.h"
#include "core/KsRttiObject.h"
#include "paint/KsColor.h"
#include "paint/KsTransform.h"
#include "scene/KsGeometry.h"

class KsGraphicsScene;
class KsPainter;
class KsViewEventHandler;
class KsWindow;

class KsGraphicsView : public KsObject, public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsGraphicsView(KsGraphicsScene* scene = nullptr, KsObject* parent = nullptr, KsWindow* window = nullptr);
  // Deletes its handler, leaves its scene and lets its window go (deleting one it made).
  ~KsGraphicsView() override;
  const ClassRecord* classRecord() const override;

  void setScene(KsGraphicsScene* scene);
  KsGraphicsScene* scene() const { return m_scene; }
  // The window sends its events to the view; a window the view made is deleted when replaced.
  void setWindow(KsWindow* window);
  KsWindow* window() const { return m_window; }
  // The view takes the handler over; the previous one is deleted.
  void setEventHandler(KsViewEventHandler* handler);
  KsViewEventHandler* eventHandler() const { return m_eventHandler; }
  // Makes a window of its own when it has none, shows it with the command at the rectangle, and
  // shows the whole client area when no scene or viewport rectangle is set.
  void show(int showCommand, const KsRect& rect);

  // The part of the scene shown and the part of the window showing it; either null or empty
  // leaves the mapping as it is.
  void setSceneRect(const KsRectF& rect);
  KsRectF sceneRect() const { return m_sceneRect; }
  void setViewportRect(const KsRectF& rect);
  KsRectF viewportRect() const { return m_viewportRect; }
  void setBackgroundColor(const KsColor& color) { m_background = color; }
  KsColor backgroundColor() const { return m_background; }

  // Window client coordinates and the screen; unchanged without a window.
  KsPoint mapToGlobal(const KsPoint& point) const;
  KsPoint mapFromGlobal(const KsPoint& point) const;
  // Window coordinates to scene coordinates and back.
  KsPointF mapToScene(const KsPointF& point) const;
  KsRectF mapToScene(const KsRectF& rect) const;
  KsPointF mapFromScene(const KsPointF& point) const;
  KsRectF mapFromScene(const KsRectF& rect) const;
  KsPoint mapWindowToViewport(const KsPoint& point) const;
  KsPoint mapViewportToScene(const KsPoint& point) const;

  // The scene's dirty rectangles: those that reach the window's client area join the pending
  // rectangle, which the window is asked to repaint.
  void updateScene(const std::vector<KsRectF>& rects);
  KsRect pendingDirtyRect() const { return m_pendingDirty; }
  // Paints the exposed rectangle (window coordinates; empty for the whole window). A part of the
  // pending rectangle is widened to all of it, so one paint serves a burst of updates.
  void drawViewPort(KsPainter* painter, const KsRectF& exposed);

 private:
  void updateMapping();
  bool isIdentityMapping() const { return m_sceneSideIdentity && m_windowSideIdentity; }
  // Scene to window.
  KsTransform viewTransform() const;
  KsRectF clientRect(const KsPainter* painter) const;

  bool m_sceneSideIdentity = true;
  bool m_windowSideIdentity = true;
  bool m_ownsWindow = false;
  KsGraphicsScene* m_scene = nullptr;
  KsWindow* m_window = nullptr;
  KsViewEventHandler* m_eventHandler = nullptr;  // owned
  KsRectF m_viewportRect;
  KsRectF m_sceneRect;
  // The mapping: a window point w shows the scene point sceneOrigin + (w - viewportOrigin) / scale.
  KsPointF m_sceneOrigin;
  KsPointF m_viewportOrigin;
  double m_scale = 1.0;
  KsColor m_background {0, 0, 0, 0};
  KsRect m_pendingDirty;
};
