/*
 * Tracks hover and click focus for one view from its mouse events, moves focus on Tab, paints, and
 * clears hover and focus on resize. The hover stack is a parent chain of entered items, outermost
 * first. updateHover finds the new hovered item, pops down to the common ancestor through
 * leaveDownTo and pushes the new path, sending leave and enter events to the view. The under-mouse
 * list caches one hit test per event. As a listener of the view's current scene, re-bound by
 * watchScene on every event, it prunes both lists when items are removed or the scene detaches.
 */
#include "scene/KsDefaultViewEventHandler.h"

#include <algorithm>

#include "core/KsGuardedPtr.h"
#include "scene/KsEventDispatcher.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"

namespace {

constexpr std::uintptr_t kTabKey = 0x09;

KsRttiObject* CreateHandler() { return new KsDefaultViewEventHandler(); }

bool AcceptsHover(const KsGraphicsItem* item) { return item->hasFlag(KsGraphicsItem::AcceptsHover); }

}  // namespace

const ClassRecord* KsDefaultViewEventHandler::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsDefaultViewEventHandler", ksTypeId("DVEH"), &CreateHandler,
                      KsViewEventHandler::staticClassRecord(), sizeof(KsDefaultViewEventHandler));
  return record;
}

const ClassRecord* KsDefaultViewEventHandler::classRecord() const { return staticClassRecord(); }

KsDefaultViewEventHandler::~KsDefaultViewEventHandler() {
  if (m_watchedScene != nullptr) m_watchedScene->removeListener(this);
}

KsGraphicsScene* KsDefaultViewEventHandler::scene() const { return view() != nullptr ? view()->scene() : nullptr; }

// Switching scenes empties the lists without sending leave events to items of the old scene.
void KsDefaultViewEventHandler::watchScene() {
  KsGraphicsScene* current = scene();
  if (current == m_watchedScene) return;
  if (m_watchedScene != nullptr) m_watchedScene->removeListener(this);
  m_underMouse.clear();
  m_underMouseValid = false;
  m_hoverStack.clear();
  m_watchedScene = current;
  if (current != nullptr) current->addListener(this);
}

void KsDefaultViewEventHandler::handleEvent(KsEvent* event) {
  if (event->isAccepted()) return;
  watchScene();
  if (auto* mouse = ksCast<KsMouseEvent>(event)) {
    m_underMouse.clear();
    m_underMouseValid = false;
    // Each mouse event starts without a cached hit test, here and in the scene, so itemsUnderMouse
    // queries afresh.
    if (KsGraphicsScene* owner = scene()) owner->dropItemsAtCache();
    if (ksInherits<KsMouseMoveEvent>(event)) {
      mouseMoveEvent(mouse);
    } else if (ksInherits<KsMouseDownEvent>(event)) {
      mouseDownEvent(mouse);
    } else if (ksInherits<KsMouseUpEvent>(event)) {
      mouseUpEvent(mouse);
    }
  } else if (ksInherits<KsKeyDownEvent>(event)) {
    keyDownEvent(static_cast<KsKeyEvent*>(event));
  } else if (ksInherits<KsKeyUpEvent>(event)) {
    keyUpEvent(static_cast<KsKeyEvent*>(event));
  } else if (auto* character = ksCast<KsCharEvent>(event)) {
    charEvent(character);
  } else if (ksInherits<KsHoverEnterEvent>(event)) {
    hoverEnterEvent(static_cast<KsHoverEvent*>(event));
  } else if (ksInherits<KsHoverGainEvent>(event)) {
    hoverGainEvent(static_cast<KsHoverEvent*>(event));
  } else if (ksInherits<KsHoverLeaveEvent>(event)) {
    hoverLeaveEvent(static_cast<KsHoverEvent*>(event));
  } else if (auto* resize = ksCast<KsResizeEvent>(event)) {
    resizeEvent(resize);
  } else if (auto* paint = ksCast<KsPaintEvent>(event)) {
    paintEvent(paint);
  } else if (auto* updateHover = ksCast<KsUpdateHoverEvent>(event)) {
    updateHoverEvent(updateHover);
  }
}

// Maps the event to the view before reading its scene position; with no scene the list is empty
// but still counts as fetched.
const std::vector<KsGraphicsItem*>& KsDefaultViewEventHandler::itemsUnderMouse(KsMouseEvent* event) {
  if (!m_underMouseValid) {
    KsGraphicsScene* owner = scene();
    event->mapToView(view());
    m_underMouse = owner != nullptr ? owner->itemsAt(event->scenePos()) : std::vector<KsGraphicsItem*>();
    m_underMouseValid = true;
  }
  return m_underMouse;
}

void KsDefaultViewEventHandler::mouseDownEvent(KsMouseEvent* event) {
  const KsTrackableHold alive(this);
  // Hover events sent by updateHover can destroy this handler, so focus is only set if it
  // survived.
  updateHover(event);
  if (alive.alive()) clickFocus(event);
}

void KsDefaultViewEventHandler::mouseUpEvent(KsMouseEvent* event) { updateHover(event); }

void KsDefaultViewEventHandler::mouseWheelEvent(KsMouseEvent*) {}

void KsDefaultViewEventHandler::mouseMoveEvent(KsMouseEvent* event) { updateHover(event); }

// Items are searched topmost first. The first focusable, enabled item with click focus wins, and a
// non-candidate flagged StopsClickFocus ends the search, so a StopsClickFocus label above a button
// clears the focus. Nothing changes while an item grabs the mouse.
void KsDefaultViewEventHandler::clickFocus(KsMouseEvent* event) {
  KsGraphicsScene* owner = scene();
  if (owner == nullptr || owner->mouseGrabberItem() != nullptr) return;
  KsGraphicsItem* candidate = nullptr;
  for (KsGraphicsItem* item : itemsUnderMouse(event)) {
    if (item->hasFlag(KsGraphicsItem::Focusable) && item->isEnabled() &&
        (item->focusPolicy() & KsGraphicsItem::ClickFocus) != 0) {
      candidate = item;
      break;
    }
    if (item->hasFlag(KsGraphicsItem::StopsClickFocus)) break;
  }
  if (candidate == nullptr) {
    owner->setFocusItem(nullptr, KsFocusEvent::MouseFocusReason);
  } else if (!candidate->hasFocus()) {
    owner->setFocusItem(candidate, KsFocusEvent::MouseFocusReason);
  }
}

void KsDefaultViewEventHandler::updateHover(KsMouseEvent* event) {
  KsGraphicsScene* owner = scene();
  if (owner == nullptr || owner->mouseGrabberItem() != nullptr) return;
  const std::vector<KsGraphicsItem*>& items = itemsUnderMouse(event);
  KsGraphicsItem* hovered = nullptr;
  // The hovered item is the topmost hover-accepting item under the mouse, else the nearest
  // hover-accepting ancestor of the topmost item, else none.
  const auto found = std::find_if(items.begin(), items.end(), &AcceptsHover);
  if (found != items.end()) {
    hovered = *found;
  } else if (!items.empty()) {
    for (KsGraphicsItem* up = items.front()->parentItem(); up != nullptr && hovered == nullptr; up = up->parentItem()) {
      if (AcceptsHover(up)) hovered = up;
    }
  }

  // The common ancestor with the stack top is raised to one that accepts hover. It is dropped when
  // it lies in another top-level tree, and then every entry leaves and the whole path enters.
  KsGraphicsItem* common =
      hovered != nullptr && !m_hoverStack.empty() ? hovered->commonAncestor(m_hoverStack.back()) : nullptr;
  while (common != nullptr && !AcceptsHover(common)) common = common->parentItem();
  if (common != nullptr && common->topLevelItem() != hovered->topLevelItem()) common = nullptr;

  // The path from just below the common ancestor down to the new hover item, outermost first.
  std::vector<KsGuardedPtr> entering;
  for (KsGraphicsItem* item = hovered; item != nullptr && item != common; item = item->parentItem()) {
    entering.emplace_back(item);
  }
  // Moving from a child to its parent gives an empty path, but the child still leaves; losing all
  // hover gives a null common ancestor and empties the stack.
  if (entering.empty() && (m_hoverStack.empty() || m_hoverStack.back() == common)) return;
  std::reverse(entering.begin(), entering.end());

  const KsTrackableHold alive(this);
  leaveDownTo(common);
  for (const KsGuardedPtr& entry : entering) {
    auto* item = entry.as<KsGraphicsItem>();
    // Stops if this handler died, or if an item was destroyed or left the scene during earlier
    // events.
    if (!alive.alive() || item == nullptr || item->scene() != owner) return;
    // Items that do not accept hover are pushed too, which keeps the stack a parent chain, but
    // they are never sent enter or leave.
    m_hoverStack.push_back(item);
    if (AcceptsHover(item)) sendHoverEnter(item);
  }
}

void KsDefaultViewEventHandler::leaveDownTo(KsGraphicsItem* keep) {
  if (m_hoverStack.empty() || m_hoverStack.back() == keep) return;
  const KsTrackableHold alive(this);
  // Guarded, so if keep is destroyed while leaves are sent the loop pops every entry; a keep that
  // is not on the stack also empties it.
  const KsGuardedPtr kept(keep);
  while (alive.alive() && !m_hoverStack.empty() && m_hoverStack.back() != kept.get()) {
    KsGraphicsItem* item = m_hoverStack.back();
    // Popped before sending, so the stack already excludes the item when its leave arrives.
    m_hoverStack.pop_back();
    if (AcceptsHover(item)) sendHoverLeave(item);
  }
}

void KsDefaultViewEventHandler::sendHoverLeave(KsGraphicsItem* item) {
  KsHoverLeaveEvent leave;
  leave.setTarget(item);
  KsEventDispatcher::instance()->sendToView(view(), &leave);
}

void KsDefaultViewEventHandler::sendHoverEnter(KsGraphicsItem* item) {
  KsHoverEnterEvent enter;
  enter.setTarget(item);
  KsEventDispatcher::instance()->sendToView(view(), &enter);
}

void KsDefaultViewEventHandler::keyDownEvent(KsKeyEvent* event) {
  KsGraphicsScene* owner = scene();
  if (owner == nullptr) return;
  const KsGraphicsItem* focus = owner->focusItem();
  if (focus != nullptr && !focus->isEnabled()) return;
  // Only Tab without Ctrl or Alt moves the focus, forwards unless Shift is held. A disabled focus
  // item blocks it, and the key counts as handled only when focusNextPrevChild succeeds.
  if (event->key() != kTabKey || (event->modifiers() & (KsKeyEvent::Ctrl | KsKeyEvent::Alt)) != 0) return;
  if (owner->focusNextPrevChild((event->modifiers() & KsKeyEvent::Shift) == 0)) event->accept();
}

void KsDefaultViewEventHandler::keyUpEvent(KsKeyEvent*) {}

void KsDefaultViewEventHandler::charEvent(KsCharEvent*) {}

void KsDefaultViewEventHandler::hoverEnterEvent(KsHoverEvent*) {
  if (KsGraphicsScene* owner = scene()) {
    // Entries are pushed before their enter is sent and popped before their leave, so the top is
    // the item just entered, or what remains after a leave; an empty stack gives null.
    owner->setRoleItem(KsGraphicsScene::HoveredItem, m_hoverStack.empty() ? nullptr : m_hoverStack.back());
  }
}

void KsDefaultViewEventHandler::hoverGainEvent(KsHoverEvent*) {}

void KsDefaultViewEventHandler::hoverLeaveEvent(KsHoverEvent* event) { hoverEnterEvent(event); }

void KsDefaultViewEventHandler::resizeEvent(KsResizeEvent* event) {
  if (KsGraphicsView* owner = view()) {
    // The scene rect and viewport both become the window's size at 0,0; a resize to 800 by 600
    // gives 0,0,800,600.
    const KsRectF whole(0, 0, event->size().width, event->size().height);
    owner->setSceneRect(whole);
    owner->setViewportRect(whole);
  }
  const KsTrackableHold alive(this);
  // Every hover entry leaves; then, if the handler still exists, the scene loses window focus.
  leaveDownTo(nullptr);
  if (!alive.alive()) return;
  if (KsGraphicsScene* owner = scene()) owner->windowFocusOut();
}

void KsDefaultViewEventHandler::paintEvent(KsPaintEvent* event) {
  if (view() != nullptr) view()->drawViewPort(event->painter(), event->exposedRect());
  event->accept();
}

void KsDefaultViewEventHandler::acceptEvent(KsEvent* event) { event->accept(); }

void KsDefaultViewEventHandler::updateHoverEvent(KsUpdateHoverEvent* event) {
  if (KsMouseEvent* mouse = event->mouseEvent()) {
    // This is not a mouse event, so handleEvent left the cache alone; clearing it makes the hit
    // test use the carried mouse event.
    m_underMouse.clear();
    m_underMouseValid = false;
    updateHover(mouse);
  }
  event->accept();
}

void KsDefaultViewEventHandler::detached(KsGraphicsScene* scene) {
  // Only the watched scene counts; its items are forgotten without leave events.
  if (scene != m_watchedScene) return;
  m_watchedScene = nullptr;
  m_underMouse.clear();
  m_underMouseValid = false;
  m_hoverStack.clear();
}

void KsDefaultViewEventHandler::sceneChanged(int kind, KsGraphicsScene*, KsGraphicsItem* item) {
  if (kind != ItemAboutToBeRemoved) return;
  m_underMouse.erase(std::remove(m_underMouse.begin(), m_underMouse.end(), item), m_underMouse.end());
  // The item and every entry inside it leave the stack, top first; each still in one piece is told.
  std::vector<KsGuardedPtr> leaving;
  for (auto entry = m_hoverStack.rbegin(); entry != m_hoverStack.rend(); ++entry) {
    if (*entry == item || item->isAncestorOf(*entry)) leaving.emplace_back(*entry);
  }
  // For a stack [panel, button] with panel removed, leaving is [button, panel], the stack empties,
  // and button then panel are told.
  if (leaving.empty()) return;
  // Entries are erased before any leave is sent, so hover updates triggered by those events never
  // see them.
  m_hoverStack.erase(std::remove_if(m_hoverStack.begin(), m_hoverStack.end(),
                                    [item](const KsGraphicsItem* entry) {
                                      return entry == item || item->isAncestorOf(entry);
                                    }),
                     m_hoverStack.end());
  const KsTrackableHold alive(this);
  for (const KsGuardedPtr& entry : leaving) {
    auto* left = entry.as<KsGraphicsItem>();
    if (!alive.alive()) return;
    if (left != nullptr && !left->isBeingDestroyed() && AcceptsHover(left)) sendHoverLeave(left);
  }
}
