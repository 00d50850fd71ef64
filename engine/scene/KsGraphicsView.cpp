/*
 * Shows one scene in one window. Scene points map to window points through a single uniform scale
 * plus a scene origin and a viewport origin. Repaint rectangles handed over by the scene are
 * mapped to window pixels, joined into one pending dirty rectangle, and invalidated on the window.
 * Painting clips to the exposed area, fills the background and asks the scene to draw its items
 * through the view transform. The view registers itself with its scene and sets itself as its
 * window's owner. If no window was given, show creates one that the view then owns.
 */
#include "scene/KsGraphicsView.h"

#include <algorithm>

#include "core/KsDebug.h"
#include "paint/KsMemoryPaintDevice.h"
#include "paint/KsPainter.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsViewEventHandler.h"
#include "user/User.h"
#include "window/KsWindow.h"

namespace {

constexpr int kReplaceClip = 0;

// Registered as the class record's factory; it builds a view with the default arguments.
KsRttiObject* CreateView() { return new KsGraphicsView(); }

// "( left, top, right, bottom)", as the debug stream has always shown rectangles.
KsString RectText(const KsRect& rect) {
  return KsString(u"( ") + KsString::number(rect.left) + KsString(u", ") + KsString::number(rect.top) +
         KsString(u", ") + KsString::number(rect.right) + KsString(u", ") + KsString::number(rect.bottom) +
         KsString(u")");
}

// Converts edge coordinates to origin plus size.
KsRectF ToRectF(const KsRect& rect) { return KsRectF(rect.left, rect.top, rect.width(), rect.height()); }

}  // namespace

const ClassRecord* KsGraphicsView::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsGraphicsView", ksTypeId("KGVW"), &CreateView,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsGraphicsView));
  return record;
}

KsGraphicsView::KsGraphicsView(KsGraphicsScene* scene, KsObject* parent, KsWindow* window) : KsObject(parent) {
  setScene(scene);
  setWindow(window);
}

KsGraphicsView::~KsGraphicsView() {
  // The member is cleared before the delete, so anything run while the handler is destroyed finds
  // no handler on the view.
  KsViewEventHandler* handler = m_eventHandler;
  m_eventHandler = nullptr;
  delete handler;
  // Detaching from the scene and window also deletes the window when the view owns it.
  setScene(nullptr);
  setWindow(nullptr);
}

const ClassRecord* KsGraphicsView::classRecord() const { return staticClassRecord(); }

void KsGraphicsView::setScene(KsGraphicsScene* scene) {
  if (scene == m_scene) return;
  if (m_scene != nullptr) m_scene->removeView(this);
  m_scene = scene;
  if (scene != nullptr) scene->addView(this);
}

void KsGraphicsView::setWindow(KsWindow* window) {
  if (window == m_window) return;
  KsWindow* old = m_window;
  // Ownership is read before it is cleared. A window given here is never owned; show sets the flag
  // itself after this call returns.
  const bool owned = m_ownsWindow;
  m_window = window;
  m_ownsWindow = false;
  if (old != nullptr) {
    // The old window loses its owner before it can be deleted.
    old->setOwnerItem(nullptr);
    if (owned) delete old;
  }
  if (window != nullptr) window->setOwnerItem(this);
}

void KsGraphicsView::setEventHandler(KsViewEventHandler* handler) {
  if (handler == m_eventHandler) return;
  KsViewEventHandler* old = m_eventHandler;
  m_eventHandler = handler;
  // The old handler is deleted even when the new one is null.
  delete old;
  if (handler != nullptr) handler->setView(this);
}

void KsGraphicsView::show(int showCommand, const KsRect& rect) {
  if (m_window == nullptr) {
    setWindow(new KsWindow());
    // This is set after setWindow because setWindow clears the flag.
    m_ownsWindow = true;
  }
  m_window->show(showCommand, rect);
  const KsSize client = m_window->clientSize();
  const KsRectF whole(0, 0, client.width, client.height);
  // Only rectangles not set yet take the client area; with both equal, the scale works out to 1.
  if (m_sceneRect.isNull()) setSceneRect(whole);
  if (m_viewportRect.isNull()) setViewportRect(whole);
}

void KsGraphicsView::setSceneRect(const KsRectF& rect) {
  if (rect == m_sceneRect) return;
  m_sceneRect = rect;
  updateMapping();
}

void KsGraphicsView::setViewportRect(const KsRectF& rect) {
  if (rect == m_viewportRect) return;
  m_viewportRect = rect;
  updateMapping();
}

void KsGraphicsView::updateMapping() {
  // An empty rectangle has no scale: the mapping stays as it was.
  if (m_sceneRect.isNull() || m_viewportRect.isNull() || m_sceneRect.isEmpty() || m_viewportRect.isEmpty()) return;
  // Once any mapping has been computed the identity shortcuts are off for good, even when the
  // scale is 1 and both origins are zero.
  m_sceneSideIdentity = false;
  m_windowSideIdentity = false;
  // The smaller ratio fits the whole scene in the viewport. With a 200 x 100 scene and a 400 x 400
  // viewport, min(2, 4) = 2, so the scene covers 400 x 200 and the rest of the viewport's height
  // is left over.
  m_scale = std::min(m_viewportRect.width / m_sceneRect.width, m_viewportRect.height / m_sceneRect.height);
  m_sceneOrigin = KsPointF(m_sceneRect.x, m_sceneRect.y);
  m_viewportOrigin = KsPointF(m_viewportRect.x, m_viewportRect.y);
}

KsTransform KsGraphicsView::viewTransform() const {
  KsTransform transform;
  // A scene point p maps to viewportOrigin + (p - sceneOrigin) * scale. With scale 2 and scene
  // origin x = 10, scene x = 15 lands at x = 10.
  transform.setMatrix(m_scale, 0, 0, m_scale, m_viewportOrigin.x - m_sceneOrigin.x * m_scale,
                      m_viewportOrigin.y - m_sceneOrigin.y * m_scale, 0, 0, 1);
  return transform;
}

KsPoint KsGraphicsView::mapToGlobal(const KsPoint& point) const {
  const HWND window = m_window != nullptr ? m_window->winId() : nullptr;
  POINT mapped {point.x, point.y};
  // With no window, or if the system call fails, the point comes back unchanged.
  if (window == nullptr || !ClientToScreen(window, &mapped)) return point;
  return KsPoint(mapped.x, mapped.y);
}

KsPoint KsGraphicsView::mapFromGlobal(const KsPoint& point) const {
  const HWND window = m_window != nullptr ? m_window->winId() : nullptr;
  POINT mapped {point.x, point.y};
  if (window == nullptr || !ScreenToClient(window, &mapped)) return point;
  return KsPoint(mapped.x, mapped.y);
}

KsPointF KsGraphicsView::mapToScene(const KsPointF& point) const {
  if (isIdentityMapping()) return point;
  // This is the inverse of viewTransform.
  return KsPointF(m_sceneOrigin.x + (point.x - m_viewportOrigin.x) / m_scale,
                  m_sceneOrigin.y + (point.y - m_viewportOrigin.y) / m_scale);
}

KsRectF KsGraphicsView::mapToScene(const KsRectF& rect) const {
  if (isIdentityMapping()) return rect;
  const KsPointF topLeft = mapToScene(KsPointF(rect.x, rect.y));
  // The mapping has no rotation, so the size only needs dividing by the scale.
  return KsRectF(topLeft.x, topLeft.y, rect.width / m_scale, rect.height / m_scale);
}

KsPointF KsGraphicsView::mapFromScene(const KsPointF& point) const {
  if (isIdentityMapping()) return point;
  return viewTransform().map(point);
}

KsRectF KsGraphicsView::mapFromScene(const KsRectF& rect) const {
  if (isIdentityMapping()) return rect;
  return viewTransform().mapRect(rect);
}

KsPoint KsGraphicsView::mapWindowToViewport(const KsPoint& point) const {
  if (m_windowSideIdentity) return point;
  // Only the viewport origin is removed; the result is rounded through toPoint.
  return KsPointF(point.x - m_viewportOrigin.x, point.y - m_viewportOrigin.y).toPoint();
}

KsPoint KsGraphicsView::mapViewportToScene(const KsPoint& point) const {
  if (m_sceneSideIdentity) return point;
  // The viewport origin is not subtracted, so the point must already be relative to the viewport,
  // as mapWindowToViewport returns it.
  return KsPointF(m_sceneOrigin.x + point.x / m_scale, m_sceneOrigin.y + point.y / m_scale).toPoint();
}

KsRectF KsGraphicsView::clientRect(const KsPainter* painter) const {
  KsSize size;
  if (m_window != nullptr) {
    size = m_window->clientSize();
  } else if (painter != nullptr && painter->device() != nullptr) {
    size = painter->device()->size();
  }
  return KsRectF(0, 0, size.width, size.height);
}

void KsGraphicsView::updateScene(const std::vector<KsRectF>& rects) {
  const KsSize client = m_window != nullptr ? m_window->clientSize() : KsSize();
  const KsRect clientRect(0, 0, client.width, client.height);
  bool taken = false;
  for (const KsRectF& rect : rects) {
    const KsRect area = mapFromScene(rect).toAlignedRect();
    // Without a window the view cannot tell what shows: it keeps everything.
    if (m_window != nullptr && !area.intersects(clientRect)) continue;
    // Areas build up as one union until the next drawViewPort clears it.
    m_pendingDirty |= area;
    taken = true;
  }
  // The whole union is invalidated, not each piece on its own.
  if (taken && m_window != nullptr) m_window->invalidate(m_pendingDirty);
}

void KsGraphicsView::drawViewPort(KsPainter* painter, const KsRectF& exposed) {
  if (m_scene == nullptr || painter == nullptr) return;
  const KsRectF client = clientRect(painter);
  // An empty exposed rectangle means the whole client area.
  KsRectF area = exposed.isEmpty() ? client : exposed;
  // A partial paint that lies inside the pending dirty rectangle is widened to all of it, so
  // queued areas are painted in this pass. For example, an exposed area of 10 x 10 at the origin,
  // inside a pending 50 x 50, paints the full 50 x 50.
  if (!m_pendingDirty.isEmpty() && area != client) {
    const KsRect rounded = area.toRect();
    if (rounded != m_pendingDirty && m_pendingDirty.contains(rounded)) {
      KsDebug(0) << "KsGraphicsView::drawViewPort hi jack upateRect: ";
      KsDebug(0) << RectText(rounded) << " to " << RectText(m_pendingDirty);
      area = ToRectF(m_pendingDirty);
    }
  }
  // The pending area is cleared whichever branch ran.
  m_pendingDirty = KsRect();

  const bool clipped = area != client;
  if (clipped) {
    painter->save();
    // The identity transform puts the clip rectangle in window pixels.
    painter->setTransform(KsTransform());
    painter->setClipRect(area.toAlignedRect(), kReplaceClip);
  }
  // A fully transparent background is not filled; a fill is made in window coordinates.
  if (m_background.alpha != 0) {
    painter->setTransform(KsTransform());
    painter->fillRect(area, m_background);
  }
  if (isIdentityMapping()) {
    m_scene->drawItems(painter, nullptr, area);
  } else {
    const KsTransform transform = viewTransform();
    // drawItems takes the exposed area in scene coordinates, so the window area is mapped back
    // into the scene.
    m_scene->drawItems(painter, &transform, mapToScene(area));
  }
  // Restoring undoes the clip and the transform reset made above.
  if (clipped) painter->restore();
}
