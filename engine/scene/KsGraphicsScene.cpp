/*
 * Collects the items of a scene and serves look-ups, focus, mouse grabs, batched repaints and
 * painting for them. Items join through addItem, which walks each subtree; the index (a linear
 * index made by the constructor) answers every ordered or positional query, and a cache of the
 * items under the last queried point is dropped on any change. Repaint requests only gather
 * rectangles and start the update timer; flush hands the gathered rectangles to every view in one
 * batch. Painting walks the top-level items bottom to top and recurses into children, combining
 * opacity and enabled state down the tree. Focus and grab state is cleared for an item as it
 * leaves the scene.
 */
#include "scene/KsGraphicsScene.h"

#include <algorithm>
#include <cmath>

#include "core/KsLists.h"
#include "paint/KsLayerPaintDevice.h"
#include "paint/KsPainter.h"
#include "paint/KsRegion.h"
#include "paint/KsTransform.h"
#include "scene/KsEventDispatcher.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsSceneLinearIndex.h"
#include "scene/KsGraphicsView.h"
#include "scene/KsSceneEventHandler.h"
#include "scene/KsSceneListener.h"

namespace {

// The same bits as the item's queued-update, old-area-invalidated and fully-dirty state bits;
// removeItem and flush clear all three at once.
constexpr unsigned kUpdateBits = (1u << 14) | (1u << 15) | (1u << 16);

// The clip of an item with ClipsToShape or ClipsChildrenToShape, in its own coordinates.
void ClipToItem(KsPainter* painter, const KsGraphicsItem* item) {
  // A clip region, when set, wins over the clip rectangle; IntersectClip narrows whatever clip the
  // painter already has, so nested clips only shrink.
  if (const KsRegion* region = item->clipRegion()) {
    painter->setClipRegion(*region, KsPainter::IntersectClip);
  } else {
    painter->setClipRect(item->clipRect().toRect(), KsPainter::IntersectClip);
  }
}

// Paints the item into a layer the size of its rectangle, then composites the layer at the
// rectangle's place with the opacity, greyed when disabled.
void PaintThroughLayer(KsGraphicsItem* item, KsPainter* painter, const KsTransform& device, double opacity,
                       bool enabled) {
  const KsRectF rect = item->boundingRect();
  // Sizes are rounded up so a fractional rectangle is fully covered: a rectangle at (-0.5, 0)
  // sized 10.2 by 4 gives an 11 by 4 layer.
  const KsSize size(static_cast<int>(std::ceil(rect.width)), static_cast<int>(std::ceil(rect.height)));
  if (size.width <= 0 || size.height <= 0) return;
  KsLayerPaintDevice layer(size);
  {
    KsPainter layerPainter(&layer);
    // Shifts the rectangle's corner to the layer's origin: with x -0.5 the layer painter
    // translates by +0.5.
    layerPainter.setTransform(KsTransform::fromTranslate(-rect.x, -rect.y));
    item->paint(&layerPainter);
  }
  // The layer must be finished before its opacity and colour are set and it is drawn.
  layer.end();
  layer.setOpacity(opacity);
  layer.setColoured(enabled);
  // Puts the layer back at the rectangle's place under the item's device transform; the transform
  // is reset to that device transform afterwards so the caller's painting continues unchanged.
  painter->setTransform(KsTransform::fromTranslate(rect.x, rect.y) * device);
  drawLayer(*painter, layer);
  painter->setTransform(device);
}

KsRttiObject* CreateScene() { return new KsGraphicsScene(); }

}  // namespace

const ClassRecord* KsGraphicsScene::staticClassRecord() {
  // Built on the first call and kept for the process; the factory lets the class registry create a
  // scene by its record.
  static const ClassRecord* record = new ClassRecord("KsGraphicsScene", ksTypeId("KGSE"), &CreateScene,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsGraphicsScene));
  return record;
}

KsGraphicsScene::KsGraphicsScene(KsObject* parent)
    : KsObject(parent), m_index(std::make_unique<KsGraphicsSceneLinearIndex>(this)) {
  // Every batched repaint ends in flush when the timer fires.
  m_updateTimer.timeout.connect(this, &KsGraphicsScene::flush);
}

KsGraphicsScene::~KsGraphicsScene() {
  m_updateTimer.stop();
  // Deleting an item is expected to take it out of the list; the pop only runs when the last entry
  // is still the deleted item, so the loop always progresses.
  if (m_ownsItems) {
    while (!m_topLevelItems->empty()) {
      KsGraphicsItem* item = m_topLevelItems->back();
      delete item;
      if (!m_topLevelItems->empty() && m_topLevelItems->back() == item) m_topLevelItems.edit().pop_back();
    }
  }
  // Top-level items first, each with its subtree: the items that stay alive keep their trees.
  while (!m_topLevelItems->empty()) removeItem(m_topLevelItems->back());
  // Items the index still holds after the top-level pass are removed too, topmost first.
  for (KsGraphicsItem* item : m_index->items(KsGraphicsSceneIndex::Descending)) removeItem(item);
  m_index->clear();
  m_index.reset();
  // Walks a copy, so a view that leaves the list while its scene is cleared does not disturb the
  // loop.
  const std::vector<KsGraphicsView*> views = m_views;
  for (KsGraphicsView* view : views) view->setScene(nullptr);
  // The pointer is cleared before the handler is deleted, so nothing reached during its deletion
  // sees a dangling handler.
  KsSceneEventHandler* handler = m_eventHandler;
  m_eventHandler = nullptr;
  delete handler;
  while (!m_listeners.empty()) removeListener(m_listeners.back());
}

const ClassRecord* KsGraphicsScene::classRecord() const { return staticClassRecord(); }

// Items.

void KsGraphicsScene::addItem(KsGraphicsItem* item) {
  // Null or an item already in this scene does nothing, so repeated calls are harmless.
  if (item == nullptr || item->m_scene == this) return;
  notifyListeners(KsSceneListener::ItemAboutToBeAdded, item);
  if (item->m_scene != nullptr) item->m_scene->removeItem(item);
  // A parent in another scene (or in none) is left; the item becomes top-level here. A child
  // reached through the recursion below keeps its parent, which already has this scene.
  if (item->m_parent != nullptr && item->m_parent->m_scene != this) item->setParentItem(nullptr);
  if (item->m_parent == nullptr) registerTopLevelItem(item);
  item->m_scene = this;
  m_index->addItem(item);
  dropItemsAtCache();
  notifyListeners(KsSceneListener::ItemAdded, item);
  // The first focusable item added becomes the head of the tab chain when no head exists yet.
  if (roleItem(TabChainHead) == nullptr && item->hasFlag(KsGraphicsItem::Focusable)) setRoleItem(TabChainHead, item);
  const auto children = item->m_children;
  // Each child goes through addItem, so the whole subtree joins the index and gets the scene.
  for (KsGraphicsItem* child : *children) addItem(child);
  item->update();
}

void KsGraphicsScene::removeItem(KsGraphicsItem* item) {
  if (item == nullptr || item->m_scene != this) return;
  // The area it covered is repainted without it.
  if (item->isVisible()) item->update();
  ksRemoveAll(m_itemsAtCache, item);
  if (ksContains(m_grabStack, item)) {
    ksRemoveAll(m_grabStack, item);
    // An empty grab stack can have no implicit top grab.
    if (m_grabStack.empty()) m_topGrabImplicit = false;
  }
  if (m_lastGrabber == item) m_lastGrabber = nullptr;
  if ((item->m_state & kUpdateBits) != 0) {
    ksRemoveAll(m_queuedItems, item);
    item->m_state &= ~kUpdateBits;
  }
  if (focusItem() == item) m_hasFocus = false;
  for (KsGraphicsItem*& holder : m_roles) {
    if (holder == item) holder = nullptr;
  }
  notifyListeners(KsSceneListener::ItemAboutToBeRemoved, item);
  // An item in its destructor has already deleted its children, so the index is told it is
  // destroyed and no walk into its children follows.
  const bool destroyed = item->isBeingDestroyed();
  if (destroyed) {
    m_index->itemDestroyed(item);
  } else {
    m_index->removeItem(item);
  }
  // Cleared before the children are removed: a child then finds its parent outside this scene and
  // keeps it, while only the directly removed item is detached from a parent still in the scene.
  item->m_scene = nullptr;
  notifyListeners(KsSceneListener::ItemRemoved, item);
  if (!destroyed) {
    const auto children = item->m_children;
    for (KsGraphicsItem* child : *children) removeItem(child);
  }
  if (ksContains(*m_topLevelItems, item)) {
    unregisterTopLevelItem(item);
    item->m_siblingIndex = -1;
  }
  if (item->m_parent != nullptr && item->m_parent->m_scene == this) item->setParentItem(nullptr);
  dropItemsAtCache();
}

std::vector<KsGraphicsItem*> KsGraphicsScene::items(int order) const { return m_index->items(order); }

const std::vector<KsGraphicsItem*>& KsGraphicsScene::itemsAt(const KsPoint& point) {
  // Repeated queries at one point reuse the list until any change drops it; the list is topmost
  // first.
  if (m_itemsAtCacheValid && m_itemsAtPoint == point) return m_itemsAtCache;
  m_itemsAtCache = m_index->items(KsPointF(point.x, point.y), KsGraphicsSceneIndex::IntersectsItemShape,
                                  KsGraphicsSceneIndex::Descending);
  m_itemsAtPoint = point;
  m_itemsAtCacheValid = true;
  return m_itemsAtCache;
}

void KsGraphicsScene::dropItemsAtCache() {
  m_itemsAtCacheValid = false;
  m_itemsAtCache.clear();
}

const std::vector<KsGraphicsItem*>& KsGraphicsScene::topLevelItems() {
  sortTopLevelItems();
  return m_topLevelItems.get();
}

void KsGraphicsScene::markTopLevelItemsUnsorted() { m_topLevelUnsorted = true; }

void KsGraphicsScene::sortTopLevelItems() {
  if (!m_topLevelUnsorted || m_topLevelItems->empty()) return;
  std::vector<KsGraphicsItem*>& items = m_topLevelItems.edit();
  // Orders by insertion index, latest first, then renumbers compactly: indices 3, 7, 9 become 0,
  // 1, 2 in the same order.
  std::sort(items.begin(), items.end(),
            [](const KsGraphicsItem* a, const KsGraphicsItem* b) { return a->m_siblingIndex > b->m_siblingIndex; });
  const int count = static_cast<int>(items.size());
  for (int i = 0; i < count; ++i) items[static_cast<std::size_t>(i)]->m_siblingIndex = count - 1 - i;
  // Stable, so after sorting by descending z the later-inserted item of equal z comes first: the
  // list runs from topmost to bottommost.
  std::stable_sort(items.begin(), items.end(),
                   [](const KsGraphicsItem* a, const KsGraphicsItem* b) { return a->m_z > b->m_z; });
  m_topLevelUnsorted = false;
}

KsRectF KsGraphicsScene::sceneRect() const {
  KsRectF united;
  for (const KsGraphicsItem* item : *m_topLevelItems) {
    // Each top-level item counts with its own rectangle and all its children's, mapped to scene
    // coordinates; hidden items count too.
    united |= item->mapToScene(item->childrenBoundingRect().united(item->boundingRect()));
  }
  return united;
}

void KsGraphicsScene::registerTopLevelItem(KsGraphicsItem* item) {
  item->m_siblingIndex = m_nextTopLevelIndex++;
  m_topLevelItems.edit().push_back(item);
  m_topLevelUnsorted = true;
  notifyListeners(KsSceneListener::TopLevelItemAdded, item);
}

void KsGraphicsScene::unregisterTopLevelItem(KsGraphicsItem* item) {
  ksRemoveAll(m_topLevelItems.edit(), item);
  m_topLevelUnsorted = true;
  notifyListeners(KsSceneListener::TopLevelItemRemoved, item);
}

KsGraphicsItem* KsGraphicsScene::roleItem(int role) const {
  // A role outside 0 to RoleCount reads as null, and setting one does nothing.
  return role >= 0 && role < RoleCount ? m_roles[static_cast<std::size_t>(role)] : nullptr;
}

void KsGraphicsScene::setRoleItem(int role, KsGraphicsItem* item) {
  if (role >= 0 && role < RoleCount) m_roles[static_cast<std::size_t>(role)] = item;
}

void KsGraphicsScene::setEventHandler(KsSceneEventHandler* handler) {
  if (handler == m_eventHandler) return;
  KsSceneEventHandler* old = m_eventHandler;
  m_eventHandler = handler;
  // The scene owns its handler: the old one is deleted on replacement, and the new one is told its
  // scene.
  delete old;
  if (handler != nullptr) handler->setScene(this);
}

void KsGraphicsScene::addListener(KsSceneListener* listener) {
  if (listener == nullptr || ksContains(m_listeners, listener)) return;
  // A listener is told it is attached before it is listed, and told it is detached only after it
  // is unlisted; a duplicate or null is ignored.
  listener->attached(this);
  m_listeners.push_back(listener);
}

void KsGraphicsScene::removeListener(KsSceneListener* listener) {
  if (!ksContains(m_listeners, listener)) return;
  ksRemoveAll(m_listeners, listener);
  listener->detached(this);
}

void KsGraphicsScene::notifyListeners(int kind, KsGraphicsItem* item) {
  // Notifies over a copy and skips any listener removed by an earlier one during the same round.
  const std::vector<KsSceneListener*> listeners = m_listeners;
  for (KsSceneListener* listener : listeners) {
    if (ksContains(m_listeners, listener)) listener->notify(kind, this, item);
  }
}

bool KsGraphicsScene::sendEvent(KsEvent* event) { return KsEventDispatcher::instance()->sendEvent(this, event); }

bool KsGraphicsScene::sendEvent(KsGraphicsItem* item, KsEvent* event) {
  // Scene events get the item as target; other events are sent unchanged.
  if (auto* sceneEvent = ksCast<KsSceneEvent>(event)) sceneEvent->setTarget(item);
  return sendEvent(event);
}

KsGraphicsItem* KsGraphicsScene::topmostAcceptingItem(const KsPoint& point, const KsEvent& event) {
  for (KsGraphicsItem* item : itemsAt(point)) {
    if (event.isAcceptedBy(item)) return item;
    // The blocking item itself is still offered the event before the search stops.
    if (item->hasFlag(KsGraphicsItem::BlocksInputBelow)) break;
  }
  return nullptr;
}

void KsGraphicsScene::itemChanged(KsGraphicsItem* item, int change, const KsVariant& newValue,
                                  const KsVariant& oldValue) {
  dropItemsAtCache();
  m_index->itemChange(item, change, newValue, oldValue);
}

// Focus.

void KsGraphicsScene::setFocusItem(KsGraphicsItem* item, int reason) {
  // Follows the proxy chain to its end, stopping after 1000 hops.
  for (int hops = 0; item != nullptr && item->focusProxy() != nullptr && hops < 1000; ++hops) item = item->focusProxy();
  KsGraphicsItem* current = focusItem();
  if (item == current) return;
  if (item != nullptr &&
      (!item->hasFlag(KsGraphicsItem::Focusable) || !item->isVisible() || !item->isEnabled())) {
    item = nullptr;
  }
  // Guarded because the focus-out handler may delete the target or move it to another scene; in
  // either case no item gets focus.
  const KsGuardedPtr next(item);
  if (current != nullptr) {
    m_hasFocus = false;
    setRoleItem(LastFocusItem, current);
    setRoleItem(FocusItem, nullptr);
    KsFocusOutEvent focusOut(reason);
    sendEvent(current, &focusOut);
  }
  item = next.as<KsGraphicsItem>();
  if (item == nullptr || item->scene() != this) return;
  m_hasFocus = true;
  setRoleItem(FocusItem, item);
  KsFocusInEvent focusIn(reason);
  sendEvent(item, &focusIn);
}

void KsGraphicsScene::windowFocusIn(int reason) {
  // Nothing when an item already has focus; tab reasons pick the first or last item of the chain,
  // other reasons restore the last focus item.
  if (m_hasFocus) return;
  if (reason == KsFocusEvent::TabFocusReason) {
    focusNextPrevChild(true);
  } else if (reason == KsFocusEvent::BacktabFocusReason) {
    focusNextPrevChild(false);
  } else if (KsGraphicsItem* last = roleItem(LastFocusItem)) {
    setFocusItem(last, reason);
  }
}

void KsGraphicsScene::windowFocusOut() {
  if (m_hasFocus) setFocusItem(nullptr, KsFocusEvent::OtherFocusReason);
}

bool KsGraphicsScene::canTakeTabFocus(const KsGraphicsItem* candidate, const KsGraphicsItem* focus) const {
  return candidate->hasFlag(KsGraphicsItem::Focusable) && candidate->isEnabled() && candidate->isVisibleTo(nullptr) &&
         (candidate->focusPolicy() & KsGraphicsItem::TabFocus) != 0 &&
         (focus == nullptr || focus->isAncestorOf(candidate));
}

bool KsGraphicsScene::focusNextPrevChild(bool next) {
  const int reason = next ? KsFocusEvent::TabFocusReason : KsFocusEvent::BacktabFocusReason;
  KsGraphicsItem* focus = focusItem();
  KsGraphicsItem* last = roleItem(LastFocusItem);
  // Without focus, the last focus item is restored instead of stepping the chain.
  if (focus == nullptr && last != nullptr) {
    setFocusItem(last, reason);
    return true;
  }
  KsGraphicsItem* head = roleItem(TabChainHead);
  if (head == nullptr) return false;
  const auto step = [next](KsGraphicsItem* item) { return next ? item->nextInTabChain() : item->previousInTabChain(); };
  // Forward the walk ends at the head, backward at the item before it, so each direction stops
  // where the other would start.
  KsGraphicsItem* const endMark = next ? head : head->previousInTabChain();
  KsGraphicsItem* const start = focus != nullptr ? step(focus) : endMark;
  // Stepping from the focus straight onto the end mark means the chain is exhausted in that
  // direction.
  if (focus != nullptr && start == endMark) return false;
  // Every item at most once: the chain comes back to the start or the end mark.
  const std::size_t limit = m_index->items(KsGraphicsSceneIndex::Descending).size() + 1;
  KsGraphicsItem* candidate = start;
  for (std::size_t visited = 0; candidate != nullptr && visited < limit; ++visited) {
    if (canTakeTabFocus(candidate, focus)) {
      setFocusItem(candidate, reason);
      return true;
    }
    candidate = step(candidate);
    if (candidate == endMark || candidate == start) return false;
  }
  return false;
}

// Mouse grabs.

void KsGraphicsScene::grabMouse(KsGraphicsItem* item, bool implicit) {
  if (item == nullptr) return;
  if (!ksContains(m_grabStack, item)) {
    // A new grab replaces an implicit grab on top, while explicit grabs below stay stacked.
    if (!m_grabStack.empty() && m_topGrabImplicit) ungrabMouse(m_grabStack.back());
    m_grabStack.push_back(item);
    m_topGrabImplicit = implicit;
  } else if (m_grabStack.back() == item && m_topGrabImplicit) {
    m_topGrabImplicit = false;
  }
}

void KsGraphicsScene::ungrabMouse(KsGraphicsItem* item) {
  if (!ksContains(m_grabStack, item)) return;
  while (m_grabStack.back() != item) m_grabStack.pop_back();
  m_grabStack.pop_back();
  m_topGrabImplicit = false;
}

KsGraphicsItem* KsGraphicsScene::mouseGrabberItem() const {
  return m_grabStack.empty() ? nullptr : m_grabStack.back();
}

void KsGraphicsScene::releaseImplicitGrab() {
  if (m_grabStack.empty()) return;
  // Remembers the top grabber even when its grab was explicit and stays.
  m_lastGrabber = m_grabStack.back();
  if (m_topGrabImplicit) ungrabMouse(m_lastGrabber);
}

// Repaints.

void KsGraphicsScene::invalidate(const KsRectF& rect) {
  dropItemsAtCache();
  // Empty rectangles are ignored, and while a full update is pending every further rectangle is
  // already covered.
  if (rect.isEmpty() || m_fullUpdatePending) return;
  const KsRectF scene = sceneRect();
  if (rect.contains(scene)) {
    m_fullUpdatePending = true;
    // What the scene covers now is repainted even when it has shrunk by the flush.
    m_fullUpdateArea = scene;
  } else {
    m_dirtyRects.push_back(rect);
  }
  if (!m_updateTimer.isActive()) m_updateTimer.start(kUpdateIntervalMs);
}

void KsGraphicsScene::queueItemUpdate(KsGraphicsItem* item) {
  dropItemsAtCache();
  m_queuedItems.push_back(item);
  if (!m_updateTimer.isActive()) m_updateTimer.start(kUpdateIntervalMs);
}

void KsGraphicsScene::flush() {
  if (m_fullUpdatePending) {
    // Covers both the scene's current area and the area it had when the full update was requested,
    // so a scene that moved or shrank in between leaves no stale pixels.
    m_dirtyRects.push_back(sceneRect().united(m_fullUpdateArea));
    m_fullUpdatePending = false;
  }
  m_updateTimer.stop();
  // Clears the queued-update bits so each item can queue again after this flush.
  for (KsGraphicsItem* item : m_queuedItems) item->m_state &= ~kUpdateBits;
  m_queuedItems.clear();
  if (m_dirtyRects.empty()) return;
  std::vector<KsRectF> rects;
  rects.swap(m_dirtyRects);
  const std::vector<KsGraphicsView*> views = m_views;
  for (KsGraphicsView* view : views) {
    // Views removed by an earlier view's update are skipped.
    if (ksContains(m_views, view)) view->updateScene(rects);
  }
}

void KsGraphicsScene::addView(KsGraphicsView* view) {
  if (view != nullptr && !ksContains(m_views, view)) m_views.push_back(view);
}

void KsGraphicsScene::removeView(KsGraphicsView* view) { ksRemoveAll(m_views, view); }

// Painting.

void KsGraphicsScene::drawItems(KsPainter* painter, const KsTransform* viewTransform, const KsRectF& exposed) {
  const std::vector<KsGraphicsItem*> items =
      m_index->estimateTopLevelItems(exposed, KsGraphicsSceneIndex::Ascending);
  if (items.empty()) return;
  painter->save();
  for (KsGraphicsItem* item : items) {
    drawItem(item, painter, viewTransform, exposed, item->isEnabled() ? 1.0 : 0.0, true);
  }
  painter->restore();
}

void KsGraphicsScene::drawItem(KsGraphicsItem* item, KsPainter* painter, const KsTransform* viewTransform,
                               const KsRectF& exposed, double parentOpacity, bool parentEnabled) {
  if (!item->isVisible()) return;
  // Maps item coordinates to device coordinates: the item's scene transform followed by the
  // view's, when one is given.
  const KsTransform device = viewTransform != nullptr ? item->sceneTransform() * *viewTransform : item->sceneTransform();
  const KsRectF sceneRect = item->sceneBoundingRect();
  const bool exposedHere = exposed.intersects(sceneRect);
  const bool drawSelf = !item->hasFlag(KsGraphicsItem::HasNoContents) && exposedHere;
  // An item with nothing to paint and no children ends the walk here; with children the walk
  // continues even when the item itself is not exposed.
  if (!drawSelf && item->children().empty()) return;
  const double opacity = item->opacity() * parentOpacity;
  // A nearly zero combined opacity skips the item with its whole subtree.
  if (ksFuzzyIsNull(opacity)) return;
  const bool enabled = parentEnabled && item->isEnabled();

  bool saved = false;
  if (drawSelf) {
    painter->setTransform(device);
    if (item->hasFlag(KsGraphicsItem::ClipsToShape)) {
      painter->save();
      saved = true;
      ClipToItem(painter, item);
    }
    // Only a fully opaque, enabled item paints straight into the painter; any other goes through a
    // layer for opacity or greying.
    if (ksFuzzyCompare(opacity, 1.0) && enabled) {
      item->paint(painter);
    } else {
      PaintThroughLayer(item, painter, device, opacity, enabled);
    }
  }

  const bool childrenInside =
      item->hasFlag(KsGraphicsItem::ChildrenInShape) || item->hasFlag(KsGraphicsItem::ClipsChildrenToShape);
  // Children flagged as lying inside the item are skipped when the item is not exposed.
  if (!item->children().empty() && !(childrenInside && !exposedHere)) {
    item->ensureChildrenSorted();
    if (item->hasFlag(KsGraphicsItem::ClipsChildrenToShape)) {
      // Keeps the item's own clip, if one was set, and intersects it with the children's clip.
      if (!saved) painter->save();
      saved = true;
      painter->setTransform(device);
      ClipToItem(painter, item);
    } else {
      // Without ClipsChildrenToShape the item's ClipsToShape clip is dropped so children are not
      // clipped by it.
      if (saved) painter->restore();
      saved = false;
      painter->setTransform(device);
    }
    // A copy: painting must not be disturbed by a list that changes under it.
    const std::vector<KsGraphicsItem*> children = item->children();
    for (KsGraphicsItem* child : children) drawItem(child, painter, viewTransform, exposed, opacity, enabled);
  }
  // Balances the one save made for this item, whether it was for its own clip or its children's.
  if (saved) painter->restore();
}
