/*
 * Implements the scene item: its place in the parent and child tree and in a scene, its geometry
 * and the values cached from it, appearance, focus proxies, repaint requests, stacking order,
 * change listeners and animations. Each item gets a sequence number and an entry in a process-wide
 * map that findById reads until the destructor erases it. Tree and geometry changes set stale bits
 * in m_state (children rectangle, scene transform, child order) or reset the cached depth, and the
 * getters recompute lazily. Changes are reported through itemChange, itemChanged (forwarded to the
 * scene) and the listeners, which are walked over a copy and rechecked.
 */
#include "scene/KsGraphicsItem.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "animation/KsAbstractAnimation.h"
#include "core/KsDebug.h"
#include "core/KsLists.h"
#include "core/KsPropertyAccessor.h"
#include "core/PropertyRegistry.h"
#include "paint/KsRegion.h"
#include "scene/KsAnchors.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsItemChangeListener.h"
#include "scene/KsItemEventHandler.h"

namespace {

// Factory stored in the class record.
KsRttiObject* CreateItem() { return new KsGraphicsItem(); }

// Never freed: items destroyed after the statics at exit still leave it.
std::unordered_map<int, KsGraphicsItem*>& ItemsBySequence() {
  static auto* items = new std::unordered_map<int, KsGraphicsItem*>();
  return *items;
}

// Incremented before use, so the first item gets 1; numbers are never handed out again.
int g_lastSequenceNumber = 0;

}  // namespace

const ClassRecord* KsGraphicsItem::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsGraphicsItem", ksTypeId("ITEM"), &CreateItem,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsGraphicsItem));
  return record;
}

KsGraphicsItem* KsGraphicsItem::findById(int sequenceNumber) {
  const auto& items = ItemsBySequence();
  const auto found = items.find(sequenceNumber);
  return found != items.end() ? found->second : nullptr;
}

KsGraphicsItem::KsGraphicsItem(KsGraphicsItem* parent, KsGraphicsScene* scene)
    : m_sequenceNumber(++g_lastSequenceNumber) {
  // A parent brings its scene along through setParentItem, so the scene argument is used only for
  // a parentless item.
  setParentItem(parent);
  if (parent == nullptr && scene != nullptr) scene->addItem(this);
  // Entered after the tree and scene are set up; findById sees the item only from here on.
  ItemsBySequence()[m_sequenceNumber] = this;
}

KsGraphicsItem::~KsGraphicsItem() {
  // Set first, so setPos, setX, setY and markSceneTransformStale do nothing while the item is torn
  // down.
  m_state |= kBeingDestroyed;
  // Unlinks the proxy relation both ways, so no remaining item keeps a pointer to this one.
  if (m_focusProxy != nullptr) ksRemoveAll(m_focusProxy->m_focusProxyUsers, this);
  m_focusProxy = nullptr;
  for (KsGraphicsItem* user : m_focusProxyUsers) user->m_focusProxy = nullptr;
  m_focusProxyUsers.clear();
  // Listeners hear of the destruction before the children go, while the tree is still whole.
  notifyListeners(KsItemChangeListener::Destroyed, KsVariant(), KsVariant());

  // A child's destructor may delete a sibling: always take the last child left.
  while (!m_children->empty()) {
    KsGraphicsItem* child = m_children->back();
    delete child;
    // Pops the child only when its own destructor left it on this list, so no child is deleted
    // twice.
    if (!m_children->empty() && m_children->back() == child) m_children.edit().pop_back();
  }

  if (m_scene != nullptr) {
    // Leaving the scene when there is one, otherwise only the parent; a parentless item outside
    // any scene has nothing to leave.
    m_scene->removeItem(this);
  } else if (m_parent != nullptr) {
    setParentItem(nullptr);
  }

  delete m_clipRegion;
  m_clipRegion = nullptr;
  // The member is cleared before the delete, so code reached from the handler's destructor finds
  // no handler.
  KsItemEventHandler* handler = m_eventHandler;
  m_eventHandler = nullptr;
  delete handler;

  while (!m_listeners->empty()) {
    // Each listener is popped before it is told, so it is never told twice, and it also drops this
    // item from its own list.
    KsItemChangeListener* listener = m_listeners->back();
    m_listeners.edit().pop_back();
    ksRemoveAll(listener->m_items, this);
    listener->detached(this);
  }
  clearAnchors();
  stopAnimations();
  // Erased last, so findById still finds the item throughout its teardown.
  ItemsBySequence().erase(m_sequenceNumber);
}

const ClassRecord* KsGraphicsItem::classRecord() const { return staticClassRecord(); }

KsRectF KsGraphicsItem::boundingRect() const { return m_rect; }

KsRectF KsGraphicsItem::clipRect() const {
  // The clip is used only with a positive width and height; otherwise the item's own rectangle
  // stands in.
  return m_clipRect.width > 0 && m_clipRect.height > 0 ? m_clipRect : m_rect;
}

void KsGraphicsItem::setClipRect(const KsRectF& rect) {
  if (rect == m_clipRect) return;
  // Repaints the old clip area, then the new one; a zero-size rect is null, so update(rect)
  // repaints the whole item.
  update(clipRect());
  m_clipRect = rect;
  update(rect);
}

void KsGraphicsItem::paint(KsPainter*) {}

KsString KsGraphicsItem::itemPath() const {
  // Object names joined with dots from the top-level item down, such as root.panel.button.
  if (m_parent == nullptr) return m_objectName;
  return m_parent->itemPath() + KsString(u".") + m_objectName;
}

// Hands the value back unchanged; the callers in this file ignore the result.
KsVariant KsGraphicsItem::itemChange(int, const KsVariant& value) { return value; }

void KsGraphicsItem::itemChanged(int change, const KsVariant& newValue, const KsVariant& oldValue) {
  // Without a scene nobody is told.
  if (m_scene != nullptr) m_scene->itemChanged(this, change, newValue, oldValue);
}

// By default an item is its own neighbour in the tab chain.
KsGraphicsItem* KsGraphicsItem::nextInTabChain() { return this; }

KsGraphicsItem* KsGraphicsItem::previousInTabChain() { return this; }

KsString KsGraphicsItem::toolTip() const { return m_toolTip; }

KsString KsGraphicsItem::accessibleName() const { return m_accessibleName; }

KsString KsGraphicsItem::accessibleDescription() const { return m_accessibleDescription; }

KsString KsGraphicsItem::whatsThis() const { return m_whatsThis; }

void KsGraphicsItem::setProperty(const KsString& name, const KsVariant& value) {
  // Registers the accessors lazily, on the first property access.
  registerProperties();
  m_properties.setProperty(this, name, value);
}

KsVariant KsGraphicsItem::property(const KsString& name) {
  registerProperties();
  return m_properties.property(this, name);
}

bool KsGraphicsItem::hasProperty(const KsString& name) {
  registerProperties();
  return m_properties.hasProperty(this, name);
}

void KsGraphicsItem::registerProperties() {
  // Once per process; without a registry it tries again on the next call.
  static bool registered = false;
  if (registered) return;
  PropertyRegistry* registry = PropertyRegistry::instance();
  if (registry == nullptr) return;
  registered = true;
  // Makes "opacity" reachable by name through setOpacity and opacity.
  registry->registerProperty(KsString(u"opacity"), std::make_unique<KsDoublePropertyAccessor<KsGraphicsItem>>(
                                                       &KsGraphicsItem::setOpacity, &KsGraphicsItem::opacity));
}

// Tree.

KsGraphicsItem* KsGraphicsItem::topLevelItem() const {
  const KsGraphicsItem* item = this;
  while (item->m_parent != nullptr) item = item->m_parent;
  return const_cast<KsGraphicsItem*>(item);
}

int KsGraphicsItem::depth() const {
  // -1 marks a stale depth; it is recomputed from the parent's, so a root is 0 and its child 1.
  if (m_depth == -1) m_depth = m_parent != nullptr ? m_parent->depth() + 1 : 0;
  return m_depth;
}

bool KsGraphicsItem::isAncestorOf(const KsGraphicsItem* item) const {
  // An ancestor must be strictly shallower, so null, the item itself and items at the same or
  // lower depth are rejected without a walk.
  if (item == nullptr || item == this || item->depth() <= depth()) return false;
  for (const KsGraphicsItem* up = item->m_parent; up != nullptr; up = up->m_parent) {
    if (up == this) return true;
  }
  return false;
}

KsGraphicsItem* KsGraphicsItem::commonAncestor(const KsGraphicsItem* item) const {
  if (item == nullptr) return nullptr;
  const KsGraphicsItem* a = this;
  const KsGraphicsItem* b = item;
  int depthA = a->depth();
  int depthB = b->depth();
  // Both sides are first lifted to the same depth, then walk up together; items in different trees
  // both reach null, and the result is null.
  for (; depthA > depthB; --depthA) a = a->m_parent;
  for (; depthB > depthA; --depthB) b = b->m_parent;
  while (a != b && a != nullptr) {
    a = a->m_parent;
    b = b->m_parent;
  }
  return const_cast<KsGraphicsItem*>(a);
}

void KsGraphicsItem::setParentItem(KsGraphicsItem* parent) {
  // Same parent or self: nothing to do.
  if (parent == m_parent || parent == this) return;
  // Rejects cycles: a descendant cannot become its ancestor's parent.
  if (isAncestorOf(parent)) {
    KsDebug(0) << "KsGraphicsItem::setParentItem - cannot make a descendant the parent of its ancestor";
    return;
  }
  // Repaints the old place before anything moves.
  update();
  KsGraphicsItem* oldParent = m_parent;
  // The scene keeps a list of parentless items: becoming parentless joins it, gaining a first
  // parent leaves it.
  if (m_scene != nullptr && parent == nullptr) {
    m_scene->registerTopLevelItem(this);
  } else if (m_scene != nullptr && oldParent == nullptr) {
    m_scene->unregisterTopLevelItem(this);
  }
  if (oldParent != nullptr) oldParent->removeChild(this);
  m_parent = parent;
  if (parent != nullptr) {
    // The item follows its new parent's scene: adopted by that scene, or removed from its own when
    // the parent has none.
    if (parent->m_scene != m_scene) {
      if (parent->m_scene != nullptr) {
        parent->m_scene->addItem(this);
      } else {
        m_scene->removeItem(this);
      }
    }
    parent->addChild(this);
  } else if (m_scene == nullptr) {
    // An item with neither parent nor scene has no sibling index.
    m_siblingIndex = -1;
  }
  markSceneTransformStale();
  markDepthStale();
  // Parents are passed as raw pointers in the variants, new first.
  itemChanged(ParentChange, KsVariant(static_cast<void*>(parent)), KsVariant(static_cast<void*>(oldParent)));
  // Repaints the new place.
  update();
}

void KsGraphicsItem::addChild(KsGraphicsItem* child) {
  // One above every sibling: after a sort by z the last child need not hold the highest index.
  int index = 0;
  // One above the highest index: siblings 0, 2 and 1 give the new child 3.
  for (const KsGraphicsItem* sibling : *m_children) index = std::max(index, sibling->m_siblingIndex + 1);
  child->m_siblingIndex = index;
  m_children.edit().push_back(child);
  const KsVariant value(static_cast<void*>(child));
  itemChange(ChildAdded, value);
  itemChanged(ChildAdded, value, KsVariant());
  markChildrenRectStale();
  child->markSceneTransformStale();
  // The next ensureChildrenSorted puts the new child into z order.
  m_state |= kChildrenUnsorted;
}

void KsGraphicsItem::removeChild(KsGraphicsItem* child) {
  const KsVariant value(static_cast<void*>(child));
  // itemChange runs while the child is still listed, itemChanged after it is gone.
  itemChange(ChildRemoved, value);
  ksRemoveAll(m_children.edit(), child);
  itemChanged(ChildRemoved, value, KsVariant());
  markChildrenRectStale();
}

// Caches.

void KsGraphicsItem::markChildrenRectStale() {
  for (KsGraphicsItem* item = this; item != nullptr; item = item->m_parent) {
    // Stops at the first ancestor already marked, since its own ancestors were marked together
    // with it.
    if ((item->m_state & kChildrenRectStale) != 0) return;
    item->m_state |= kChildrenRectStale;
  }
}

void KsGraphicsItem::markSceneTransformStale() {
  // A stale or dying item is skipped with its whole subtree; the stale bit is cleared only by
  // sceneTransform, which recomputes the parent first.
  if ((m_state & (kSceneTransformStale | kBeingDestroyed)) != 0) return;
  m_state |= kSceneTransformStale;
  for (KsGraphicsItem* child : *m_children) child->markSceneTransformStale();
}

void KsGraphicsItem::markDepthStale() {
  // The same early stop as above, with -1 as the stale mark.
  if (m_depth == -1) return;
  m_depth = -1;
  for (KsGraphicsItem* child : *m_children) child->markDepthStale();
}

// Geometry.

bool KsGraphicsItem::beginGeometryChange() {
  // Only the outermost call returns true, so inside setGeometry the nested setPos and setRect do
  // not report a geometry change; the outer call reports once.
  if ((m_state & kGeometryChanging) != 0) return false;
  m_state |= kGeometryChanging;
  return true;
}

void KsGraphicsItem::endGeometryChange(bool started, const KsRectF& oldGeometry) {
  if (!started) return;
  // The change is made: what a listener changes in turn is a change of its own, and is told too
  // (a column that takes its child's new width must tell the items anchored to it).
  m_state &= ~kGeometryChanging;
  const KsRectF newGeometry = geometry();
  const KsVariant newValue(newGeometry);
  const KsVariant oldValue(oldGeometry);
  notifyListeners(KsItemChangeListener::GeometryChange, newValue, oldValue);
  itemChange(GeometryChange, newValue);
  itemChanged(GeometryChange, newValue, oldValue);
}

void KsGraphicsItem::setRect(const KsRectF& rect) {
  if (rect == m_rect) return;
  // The old area is invalidated before the change, while mapToScene still gives the old place.
  prepareGeometryChange();
  const bool started = beginGeometryChange();
  const KsRectF oldGeometry = geometry();
  m_rect = rect;
  // The parent's cached children rectangle now includes a changed child.
  if (m_parent != nullptr) m_parent->markChildrenRectStale();
  endGeometryChange(started, oldGeometry);
  update();
}

void KsGraphicsItem::setPos(const KsPointF& pos) {
  if (pos == m_pos || isBeingDestroyed()) return;
  prepareGeometryChange();
  const bool started = beginGeometryChange();
  const KsRectF oldGeometry = geometry();
  const KsPointF oldPos = m_pos;
  m_pos = pos;
  // The local transform carries the position as its translation.
  m_localTransform.setTranslation(pos.x, pos.y);
  if (m_parent != nullptr) m_parent->markChildrenRectStale();
  markSceneTransformStale();
  endGeometryChange(started, oldGeometry);
  const KsVariant newValue(pos);
  const KsVariant oldValue(oldPos);
  // Position listeners are told even inside setGeometry, where the geometry report waits for the
  // outer call.
  notifyListeners(KsItemChangeListener::PositionChange, newValue, oldValue);
  itemChanged(PositionChange, newValue, oldValue);
  update();
}

void KsGraphicsItem::setGeometry(double x, double y, double width, double height) {
  const KsRectF oldGeometry = geometry();
  // setGeometry always puts the rectangle at (0, 0) and the offset into the position.
  if (KsPointF(x, y) == m_pos && KsRectF(0, 0, width, height) == m_rect) return;
  prepareGeometryChange();
  const bool started = beginGeometryChange();
  setPos(KsPointF(x, y));
  setRect(KsRectF(0, 0, width, height));
  endGeometryChange(started, oldGeometry);
  update();
}

void KsGraphicsItem::setX(double x) {
  if (!isBeingDestroyed()) setPos(KsPointF(x, m_pos.y));
}

void KsGraphicsItem::setY(double y) {
  if (!isBeingDestroyed()) setPos(KsPointF(m_pos.x, y));
}

// Width and height changes keep the position and the other extent.
void KsGraphicsItem::setWidth(double width) { setGeometry(m_pos.x, m_pos.y, width, height()); }

void KsGraphicsItem::setHeight(double height) { setGeometry(m_pos.x, m_pos.y, width(), height); }

void KsGraphicsItem::resize(double width, double height) { setGeometry(m_pos.x, m_pos.y, width, height); }

KsRectF KsGraphicsItem::childrenBoundingRect() const {
  // Served from the cache unless a child's geometry or the child list changed.
  if ((m_state & kChildrenRectStale) == 0) return m_childrenRect;
  KsRectF united;
  for (const KsGraphicsItem* child : *m_children) {
    // Each child's rectangle and its descendants', moved by the child's position only: a child at
    // (10, 0) with rect (0, 0, 5, 5) adds (10, 0, 5, 5).
    united |= child->childrenBoundingRect().united(child->boundingRect()).translated(child->m_pos);
  }
  m_childrenRect = united;
  m_state &= ~kChildrenRectStale;
  return united;
}

KsRectF KsGraphicsItem::sceneBoundingRect() const { return sceneTransform().mapRect(boundingRect()); }

const KsTransform& KsGraphicsItem::sceneTransform() const {
  if ((m_state & kSceneTransformStale) != 0) {
    // The local transform combined with the parent's scene transform, which is brought up to date
    // first.
    m_sceneTransform = m_parent != nullptr ? m_localTransform * m_parent->sceneTransform() : m_localTransform;
    m_state &= ~kSceneTransformStale;
  }
  return m_sceneTransform;
}

KsPointF KsGraphicsItem::mapToScene(const KsPointF& point) const { return sceneTransform().map(point); }

KsRectF KsGraphicsItem::mapToScene(const KsRectF& rect) const { return sceneTransform().mapRect(rect); }

KsPointF KsGraphicsItem::mapFromScene(const KsPointF& point) const {
  // The inverse is computed on every call, not cached.
  return sceneTransform().inverted().map(point);
}

KsRectF KsGraphicsItem::sceneAreaWithChildren() const {
  const KsRectF children = childrenBoundingRect();
  const KsRectF own = boundingRect();
  // A null children rectangle is skipped, so the own rectangle alone is mapped.
  return mapToScene(children.isNull() ? own : children.united(own));
}

// Appearance and state.

void KsGraphicsItem::setVisible(bool visible) {
  if (visible == isVisible()) return;
  // Toggles the bit; listeners get the new value first and the old one second.
  m_state ^= kVisible;
  notifyListeners(KsItemChangeListener::VisibilityChange, KsVariant(visible), KsVariant(!visible));
  update();
}

bool KsGraphicsItem::isVisibleTo(const KsGraphicsItem* ancestor) const {
  // Every item from this one up to the ancestor, both included, must be visible; when the ancestor
  // is not on the chain, the walk checks all items to the root.
  for (const KsGraphicsItem* item = this; item != nullptr; item = item->m_parent) {
    if (!item->isVisible()) return false;
    if (item == ancestor) return true;
  }
  return true;
}

void KsGraphicsItem::setEnabled(bool enabled) {
  if (enabled == isEnabled()) return;
  m_state ^= kEnabled;
  update();
  // The handler's enabled state follows the item's, and the dispatcher skips disabled handlers.
  if (m_eventHandler != nullptr) m_eventHandler->setEnabled(enabled);
}

void KsGraphicsItem::setOpacity(double opacity) {
  if (opacity == m_opacity) return;
  m_opacity = opacity;
  update();
}

void KsGraphicsItem::setZValue(double z) {
  if (z == m_z) return;
  const double old = m_z;
  m_z = z;
  // Marks the list whose order the new z can change: the parent's children or the scene's
  // top-level items.
  if (m_parent != nullptr) {
    m_parent->m_state |= kChildrenUnsorted;
  } else if (m_scene != nullptr) {
    m_scene->markTopLevelItemsUnsorted();
  }
  itemChanged(ZValueChange, KsVariant(z), KsVariant(old));
  update();
}

void KsGraphicsItem::setFlag(Flag flag, bool on) {
  const unsigned old = m_flags;
  // Sets or clears only the given flag bits.
  m_flags = on ? (m_flags | flag) : (m_flags & ~static_cast<unsigned>(flag));
  // Told on every call, a flag set again included: a receiver may count on hearing each request.
  itemChanged(FlagsChange, KsVariant(m_flags), KsVariant(old));
}

void KsGraphicsItem::setAcceptedMouseButton(int buttons, bool on) {
  // Button bits are masked and shifted into their own range of m_state, so other state bits are
  // left alone.
  const unsigned bits = (static_cast<unsigned>(buttons) & kButtonsMask) << kButtonsShift;
  m_state = on ? (m_state | bits) : (m_state & ~bits);
}

void KsGraphicsItem::setAcceptDrops(bool on) { m_state = on ? (m_state | kAcceptsDrops) : (m_state & ~kAcceptsDrops); }

void KsGraphicsItem::setClipRegion(const KsRegion* region) {
  delete m_clipRegion;
  // The item keeps its own clone and deletes the previous one.
  m_clipRegion = region != nullptr ? region->clone() : nullptr;
}

void KsGraphicsItem::setEventHandler(KsItemEventHandler* handler) {
  // The item owns its handler: a replaced one is deleted, and the new one learns its item and the
  // item's enabled state.
  if (handler == m_eventHandler) return;
  KsItemEventHandler* old = m_eventHandler;
  m_eventHandler = handler;
  delete old;
  if (handler != nullptr) {
    handler->setItem(this);
    handler->setEnabled(isEnabled());
  }
}

KsAnchors* KsGraphicsItem::anchors() {
  // Created on first use and owned by the item until clearAnchors.
  if (m_anchors == nullptr) m_anchors = new KsAnchors(this);
  return m_anchors;
}

void KsGraphicsItem::clearAnchors() {
  KsAnchors* anchors = m_anchors;
  // Cleared before the delete, so code reached from the destructor finds no anchors.
  m_anchors = nullptr;
  delete anchors;
}

// Focus.

bool KsGraphicsItem::hasFocus() const {
  // No scene, or a scene without focus, means no focus.
  if (m_scene == nullptr || !m_scene->hasFocus()) return false;
  const KsGraphicsItem* focus = m_scene->focusItem();
  if (focus == this) return true;
  // The scene focuses the end of a proxy chain.
  const KsGraphicsItem* proxy = m_focusProxy;
  while (proxy != nullptr && proxy->m_focusProxy != nullptr) proxy = proxy->m_focusProxy;
  return proxy != nullptr && focus == proxy;
}

void KsGraphicsItem::setFocus() {
  if (m_scene != nullptr) m_scene->setFocusItem(this, 7);
}

void KsGraphicsItem::setFocusProxy(KsGraphicsItem* item) {
  // Rejects self, items of another scene and any chain that leads back here: if A proxies to B,
  // B.setFocusProxy(A) finds B on A's chain and is refused.
  if (item == m_focusProxy || item == this) return;
  if (item != nullptr && item->m_scene != m_scene) return;
  for (const KsGraphicsItem* proxy = item; proxy != nullptr; proxy = proxy->m_focusProxy) {
    if (proxy == this) return;
  }
  if (m_focusProxy != nullptr) ksRemoveAll(m_focusProxy->m_focusProxyUsers, this);
  m_focusProxy = item;
  // The back-reference list lets the destructor clear the proxy pointers of its users.
  if (item != nullptr) item->m_focusProxyUsers.push_back(this);
}

// Updates.

void KsGraphicsItem::update(const KsRectF& rect) {
  if (m_scene == nullptr) return;
  // A non-null rect, in item coordinates, only invalidates that area of the scene and queues
  // nothing.
  if (!rect.isNull()) {
    m_scene->invalidate(mapToScene(rect));
    return;
  }
  // A full update marks the item dirty, queues it with the scene once until kUpdateQueued is
  // cleared, and invalidates its area with the children.
  m_state |= kFullyDirty;
  if ((m_state & kUpdateQueued) == 0) {
    m_state |= kUpdateQueued;
    m_scene->queueItemUpdate(this);
  }
  m_scene->invalidate(sceneAreaWithChildren());
}

void KsGraphicsItem::prepareGeometryChange() {
  // Does nothing while kOldAreaInvalidated is set, so several geometry changes in a row invalidate
  // the old area once.
  if (m_scene == nullptr || (m_state & kOldAreaInvalidated) != 0) return;
  m_state |= kOldAreaInvalidated;
  if ((m_state & kUpdateQueued) == 0) {
    m_state |= kUpdateQueued;
    m_scene->queueItemUpdate(this);
  }
  m_scene->invalidate(sceneAreaWithChildren());
}

// Stacking.

void KsGraphicsItem::ensureChildrenSorted() {
  if ((m_state & kChildrenUnsorted) == 0) return;
  m_state &= ~kChildrenUnsorted;
  // Sorting by sibling index and renumbering compacts the gaps (indexes 0, 3 and 5 become 0, 1 and
  // 2); the stable sort by z then keeps that order among equal z values. The last child ends up
  // topmost.
  std::vector<KsGraphicsItem*>& children = m_children.edit();
  std::sort(children.begin(), children.end(),
            [](const KsGraphicsItem* a, const KsGraphicsItem* b) { return a->m_siblingIndex < b->m_siblingIndex; });
  for (std::size_t i = 0; i < children.size(); ++i) children[i]->m_siblingIndex = static_cast<int>(i);
  std::stable_sort(children.begin(), children.end(),
                   [](const KsGraphicsItem* a, const KsGraphicsItem* b) { return a->m_z < b->m_z; });
}

bool KsGraphicsItem::stacksBelow(const KsGraphicsItem* a, const KsGraphicsItem* b) {
  // An ancestor stacks below its descendants; otherwise both sides are lifted to the siblings
  // under a common parent, or to top-level items, and compared by z, then by sibling index.
  if (a == b || b->isAncestorOf(a)) return false;
  if (a->isAncestorOf(b)) return true;
  int depthA = a->depth();
  int depthB = b->depth();
  for (; depthA > depthB; --depthA) a = a->m_parent;
  for (; depthB > depthA; --depthB) b = b->m_parent;
  while (a->m_parent != b->m_parent) {
    a = a->m_parent;
    b = b->m_parent;
  }
  // z values within the relative tolerance count as equal and fall back to the sibling index.
  if (!ksFuzzyCompare(a->m_z, b->m_z)) return a->m_z < b->m_z;
  return a->m_siblingIndex < b->m_siblingIndex;
}

// Listeners and animations.

void KsGraphicsItem::notifyListeners(int mask, const KsVariant& newValue, const KsVariant& oldValue) {
  if (m_listeners->empty()) return;
  // Walks a copy, skipping listeners removed meanwhile and those whose mask lacks this change.
  const auto listeners = m_listeners;
  for (KsItemChangeListener* listener : *listeners) {
    if ((listener->mask() & mask) == 0 || !ksContains(*m_listeners, listener)) continue;
    listener->itemChanged(mask, this, newValue, oldValue);
  }
}

// No duplicate check: a listener added twice is told twice, and removal drops every copy.
void KsGraphicsItem::addChangeListener(KsItemChangeListener* listener) { m_listeners.edit().push_back(listener); }

void KsGraphicsItem::removeChangeListener(KsItemChangeListener* listener) { ksRemoveAll(m_listeners.edit(), listener); }

void KsGraphicsItem::attachAnimation(KsAbstractAnimation* animation) {
  m_animations.edit().push_back(animation);
  // The animation is told after it is listed.
  animation->attachedTo(this);
}

void KsGraphicsItem::detachAnimation(KsAbstractAnimation* animation) {
  // Animations not attached here are ignored.
  if (!ksContains(*m_animations, animation)) return;
  ksRemoveAll(m_animations.edit(), animation);
  animation->detachedFrom(this);
}

void KsGraphicsItem::stopAnimations() {
  // Walks a copy, since stopping may change the list.
  const auto animations = m_animations;
  for (KsAbstractAnimation* animation : *animations) {
    if (!ksContains(*m_animations, animation)) continue;
    // Stopping may delete the animation, which then leaves the list by itself.
    animation->stop();
    // An animation still listed after stop is detached from its target here.
    if (ksContains(*m_animations, animation)) animation->detachFromTarget();
  }
}
