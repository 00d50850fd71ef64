/*
 * Describes a graphics item to screen readers. The item's accessible children are its visible
 * child items flagged Accessible, with frame windows excluded, numbered from 1 in sorted child
 * order. Each question about a child is answered by making that child's interface through
 * queryAccessibleInterface and asking it about itself. Geometry comes from screenRectOf, which
 * maps the item onto the screen through the scene's first view. Navigation builds fresh sibling
 * interfaces through the parent's interface, and the directional, overlap and label searches all
 * run over that sibling list.
 */
#include "accessibility/KsItemAccessible.h"

#include <cmath>

#include "accessibility/KsAccessibleFactories.h"
#include "core/KsApplication.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "window/KsFrameWindow.h"

namespace {

// The nearest sibling search starts beyond any distance on a screen.
constexpr int kFarAway = 100000;

// One row of texts per action; DefaultAction has no row of its own and borrows the SetFocus row.
struct ActionTexts {
  int action;
  const char* name;
  const char* description;
  const char* accelerator;
};

constexpr ActionTexts kActionTexts[] = {
    {KsAccessibleInterface::Press, "Press", "", "Space"},
    {KsAccessibleInterface::SetFocus, "SetFocus", "Passes focus to this widget", ""},
    {KsAccessibleInterface::Increase, "Increase", "", ""},
    {KsAccessibleInterface::Decrease, "Decrease", "", ""},
    {KsAccessibleInterface::Accept, "Accept", "", ""},
    {KsAccessibleInterface::Cancel, "Cancel", "", ""},
    {KsAccessibleInterface::Select, "Select", "", ""},
    {KsAccessibleInterface::ClearSelection, "ClearSelection", "", ""},
    {KsAccessibleInterface::RemoveSelection, "RemoveSelection", "", ""},
    {KsAccessibleInterface::ExtendSelection, "ExtendSelection", "", ""},
    {KsAccessibleInterface::AddToSelection, "AddToSelection", "", ""},
};

KsPoint CentreOf(const KsRect& rect) { return KsPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2); }

// Gives the midpoint of an edge. For example, left 10 and right 21 give 10 + 12 / 2 = 16, while
// CentreOf rounds down to 15.
int MidX(const KsRect& rect) { return rect.left + (rect.right - rect.left + 1) / 2; }
int MidY(const KsRect& rect) { return rect.top + (rect.bottom - rect.top + 1) / 2; }

// Asks the interface's own state for the object itself, so the sibling searches skip hidden items.
bool IsVisible(const KsAccessibleInterface& accessible) { return (accessible.state(0) & KsAccessibleInterface::Invisible) == 0; }

// Any non-zero focus policy counts as focusable.
bool IsFocusable(const KsGraphicsItem* item) { return item->focusPolicy() != 0; }

}  // namespace

KsItemAccessible::KsItemAccessible(KsGraphicsItem* item, int role, const KsString& name)
    : KsAccessibleInterface(item), m_role(role) {
  // A non-empty name given here takes precedence over the item's own accessible name in text.
  m_texts[Name] = name;
}

KsGraphicsItem* KsItemAccessible::item() const { return ksCast<KsGraphicsItem>(object()); }

KsRect KsItemAccessible::screenRectOf(const KsGraphicsItem* item) {
  // A null or hidden item gets the null rectangle.
  if (item == nullptr || !item->isVisible()) return KsRect();
  const KsRectF bounds = item->boundingRect();
  KsPointF topLeft = item->mapToScene(KsPointF(bounds.x, bounds.y));
  KsPoint onScreen = topLeft.toPoint();
  const KsGraphicsScene* scene = item->scene();
  if (scene != nullptr && !scene->views().empty()) {
    const KsGraphicsView* view = scene->views().front();
    // Only the top-left corner is mapped: it stays in scene coordinates when the scene has no
    // view, else it goes through the first view into global coordinates. Width and height are the
    // bounding rectangle's, rounded and not mapped.
    onScreen = view->mapToGlobal(view->mapFromScene(topLeft).toPoint());
  }
  return KsRect(onScreen.x, onScreen.y, ksRound(bounds.width), ksRound(bounds.height));
}

std::vector<KsGraphicsItem*> KsItemAccessible::accessibleChildrenOf(KsGraphicsItem* item) {
  std::vector<KsGraphicsItem*> listed;
  if (item == nullptr) return listed;
  // The children are sorted before listing, so ids follow the item's sorted child order each time
  // the list is rebuilt.
  item->ensureChildrenSorted();
  for (KsGraphicsItem* child : item->children()) {
    // Frame windows are left out here; the application interface lists them as its own children.
    if (ksInherits<KsFrameWindow>(child) || !child->hasFlag(KsGraphicsItem::Accessible) || !child->isVisible()) continue;
    listed.push_back(child);
  }
  return listed;
}

std::vector<KsGraphicsItem*> KsItemAccessible::accessibleChildren() const { return accessibleChildrenOf(item()); }

std::unique_ptr<KsAccessibleInterface> KsItemAccessible::childInterface(int k) const {
  const std::vector<KsGraphicsItem*> children = accessibleChildren();
  // Out-of-range ids, including 0, give null.
  if (k < 1 || k > static_cast<int>(children.size())) return nullptr;
  return queryAccessibleInterface(children[static_cast<std::size_t>(k - 1)]);
}

int KsItemAccessible::childCount() const { return static_cast<int>(accessibleChildren().size()); }

int KsItemAccessible::indexOfChild(const KsAccessibleInterface* child) const {
  if (child == nullptr) return -1;
  const std::vector<KsGraphicsItem*> children = accessibleChildren();
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i] == child->object()) return static_cast<int>(i) + 1;
  }
  return -1;
}

int KsItemAccessible::relationTo(int child, const KsAccessibleInterface* other, int otherChild) const {
  KsGraphicsItem* self = item();
  // m_computingRelation is set while the other interface is being asked back, so a nested call
  // made during that question answers Unrelated at once.
  if (m_computingRelation || other == nullptr || self == nullptr) return Unrelated;
  KsRttiObject* otherObject = other->object();
  const KsGraphicsItem* otherItem = ksCast<KsGraphicsItem>(otherObject);
  int relation = Unrelated;
  if (const KsGraphicsScene* scene = self->scene()) {
    const KsGraphicsItem* focus = scene->focusItem();
    // When this item holds the scene's focus, FocusChild is set towards the item itself and
    // towards every ancestor of it.
    if (focus == self && otherItem != nullptr && (otherItem == focus || otherItem->isAncestorOf(focus))) {
      relation |= FocusChild;
    }
  }
  // The other's view of us, asked with our guard up so that its own question back ends here.
  m_computingRelation = true;
  const int back = other->relationTo(otherChild, this, child);
  m_computingRelation = false;
  // What the other reports as Buddy or Label towards us becomes Controller or Labelled on our
  // side.
  if ((back & Buddy) != 0) relation |= Controller;
  if ((back & Label) != 0) relation |= Labelled;

  // For the same object, (0, 0) is Self, (0, k) makes us Ancestor of our own child k, and (k, 0)
  // makes child k a Child; two child ids get only the flags gathered above.
  if (otherObject == self) {
    if (child == 0) return relation | (otherChild == 0 ? Self : Ancestor);
    return otherChild == 0 ? relation | Child : relation;
  }
  if (otherItem == nullptr) return relation;
  const KsGraphicsItem* parent = self->parentItem();
  // When the other is our parent, we are its Child.
  if (otherItem == parent) return relation | Child;
  // Items under different parents relate only through ancestry; a relative that is neither an
  // ancestor nor a descendant gets no structural flag.
  if (otherItem->parentItem() != parent) {
    if (otherItem->isAncestorOf(self)) return relation | Descendent;
    if (self->isAncestorOf(otherItem)) return relation | Ancestor;
    return relation;
  }

  relation |= Sibling;
  // Overlapping siblings are told apart by stacking: when the other stacks below us, we Cover it.
  const KsRect mine = screenRectOf(self);
  const KsRect theirs = screenRectOf(otherItem);
  if (mine.intersects(theirs)) {
    // Hidden items have null rectangles, which intersect nothing.
    return relation | (KsGraphicsItem::stacksBelow(otherItem, self) ? Covers : Covered);
  }
  const KsPoint myCentre = CentreOf(mine);
  const KsPoint theirCentre = CentreOf(theirs);
  // Direction compares centres and can set one horizontal and one vertical flag together. For
  // example, centre (10, 10) against (50, 30) gives Left | Up, and equal coordinates set neither.
  if (myCentre.x < theirCentre.x) relation |= Left;
  if (myCentre.x > theirCentre.x) relation |= Right;
  if (myCentre.y < theirCentre.y) relation |= Up;
  if (myCentre.y > theirCentre.y) relation |= Down;
  return relation;
}

int KsItemAccessible::childAt(int x, int y) const {
  const KsGraphicsItem* self = item();
  // A point outside the item, or any point when the item is hidden, gives -1; a point inside it
  // but over no listed child gives 0.
  if (self == nullptr || !self->isVisible() || !screenRectOf(self).contains(x, y)) return -1;
  const std::vector<KsGraphicsItem*> children = accessibleChildren();
  for (std::size_t i = 0; i < children.size(); ++i) {
    // The first listed child that contains the point wins, whichever child is drawn on top.
    if (children[i]->isVisible() && screenRectOf(children[i]).contains(x, y)) return static_cast<int>(i) + 1;
  }
  return 0;
}

int KsItemAccessible::navigate(int relation, int entry, std::unique_ptr<KsAccessibleInterface>* target) const {
  if (target == nullptr || item() == nullptr) return -1;
  target->reset();
  switch (relation) {
    // Self makes a fresh interface through the factories, so it may be of a different class than
    // this one.
    case Self: *target = queryAccessibleInterface(object()); break;
    case Ancestor: return navigateToAncestor(entry, target);
    case Child: *target = childInterface(entry); break;
    case Sibling: {
      KsGraphicsItem* parent = item()->parentItem();
      // Sibling k is the parent's child k, which includes this item itself; a top-level item has
      // no parent interface, so the navigation fails.
      std::unique_ptr<KsAccessibleInterface> parentInterface = queryAccessibleInterface(parent);
      return parentInterface != nullptr ? parentInterface->navigate(Child, entry, target) : -1;
    }
    case Up:
    case Down:
    case Left:
    case Right: return navigateToNearest(relation, target);
    case Covers:
    case Covered: return navigateToOverlapping(relation, entry, target);
    case FocusChild: return navigateToFocus(target);
    case Label: return navigateToLabel(entry, target);
    default: return -1;
  }
  return *target != nullptr ? 0 : -1;
}

int KsItemAccessible::navigateToAncestor(int entry, std::unique_ptr<KsAccessibleInterface>* target) const {
  if (entry < 1) return -1;
  KsGraphicsItem* ancestor = item();
  // Entry counts levels up. For an item whose parent P is top-level, entry 1 gives P, entry 2 the
  // application and entry 3 fails; an entry below 1 fails at once.
  for (int level = 1; level <= entry; ++level) {
    ancestor = ancestor->parentItem();
    if (ancestor == nullptr) {
      // Just above the top item sits the application.
      if (level != entry) return -1;
      *target = queryAccessibleInterface(KsApplication::instance());
      return *target != nullptr ? 0 : -1;
    }
  }
  *target = queryAccessibleInterface(ancestor);
  return *target != nullptr ? 0 : -1;
}

std::vector<std::unique_ptr<KsAccessibleInterface>> KsItemAccessible::siblings() const {
  std::vector<std::unique_ptr<KsAccessibleInterface>> found;
  // Makes a fresh interface for each of the parent's accessible children, this item included; the
  // list is empty for a top-level item.
  std::unique_ptr<KsAccessibleInterface> parent = queryAccessibleInterface(item()->parentItem());
  if (parent == nullptr) return found;
  const int count = parent->childCount();
  for (int k = 1; k <= count; ++k) {
    std::unique_ptr<KsAccessibleInterface> sibling;
    if (parent->navigate(Child, k, &sibling) == 0 && sibling != nullptr) found.push_back(std::move(sibling));
  }
  return found;
}

int KsItemAccessible::navigateToNearest(int relation, std::unique_ptr<KsAccessibleInterface>* target) const {
  // The search starts at the middle of this item's edge that faces the direction, and measures to
  // the middle of each candidate's opposite edge.
  const KsRect start = rect(0);
  KsPoint from;
  switch (relation) {
    case Left: from = KsPoint(start.left, MidY(start)); break;
    case Right: from = KsPoint(start.right, MidY(start)); break;
    case Up: from = KsPoint(MidX(start), start.top); break;
    default: from = KsPoint(MidX(start), start.bottom); break;
  }
  int nearest = kFarAway;
  for (std::unique_ptr<KsAccessibleInterface>& sibling : siblings()) {
    // Hidden siblings are skipped, and so is this item itself, found by asking each sibling for a
    // Self relation towards us.
    if (!IsVisible(*sibling) || (sibling->relationTo(0, this, 0) & Self) != 0) continue;
    const KsRect other = sibling->rect(0);
    const KsPoint centre = CentreOf(other);
    KsPoint facing;
    bool onThatSide = false;
    switch (relation) {
      case Left: facing = KsPoint(other.right, MidY(other)); onThatSide = centre.x < from.x; break;
      case Right: facing = KsPoint(other.left, MidY(other)); onThatSide = centre.x > from.x; break;
      case Up: facing = KsPoint(MidX(other), other.bottom); onThatSide = centre.y < from.y; break;
      default: facing = KsPoint(MidX(other), other.top); onThatSide = centre.y > from.y; break;
    }
    // A candidate counts only when its centre lies past the start edge; for Left, for example, its
    // centre x must be below the left edge's x.
    if (!onThatSide) continue;
    const double dx = static_cast<double>(facing.x) - from.x;
    const double dy = static_cast<double>(facing.y) - from.y;
    // Uses the truncated Euclidean distance, so dx 30 and dy 40 give 50. Only a strictly smaller
    // distance replaces the current pick, so on a tie the earlier sibling stays.
    const int distance = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    if (distance < nearest) {
      nearest = distance;
      *target = std::move(sibling);
    }
  }
  return *target != nullptr ? 0 : -1;
}

int KsItemAccessible::navigateToOverlapping(int relation, int entry, std::unique_ptr<KsAccessibleInterface>* target) const {
  const KsRect mine = rect(0);
  std::vector<std::unique_ptr<KsAccessibleInterface>> all = siblings();
  int own = -1;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i]->object() == object()) own = static_cast<int>(i);
  }
  // Fails when this item is missing from its parent's list.
  if (own < 0) return -1;
  // Covers looks at the siblings stacked above (after) this one, covered at those below.
  const int step = relation == Covers ? 1 : -1;
  int counted = 0;
  for (int i = own + step; i >= 0 && i < static_cast<int>(all.size()); i += step) {
    KsAccessibleInterface& sibling = *all[static_cast<std::size_t>(i)];
    // Entry counts, from 1, only the visible siblings whose rectangles overlap ours, nearest in
    // stacking first; an entry of 0 or below never matches.
    if (!IsVisible(sibling) || !sibling.rect(0).intersects(mine)) continue;
    if (++counted == entry) {
      *target = std::move(all[static_cast<std::size_t>(i)]);
      return 0;
    }
  }
  return -1;
}

int KsItemAccessible::navigateToFocus(std::unique_ptr<KsAccessibleInterface>* target) const {
  KsGraphicsItem* self = item();
  // The focus child is the item itself when it has focus, else the scene's focus item when that
  // item lies inside this one.
  if (self->hasFocus()) {
    *target = queryAccessibleInterface(self);
  } else if (self->scene() != nullptr) {
    KsGraphicsItem* focus = self->scene()->focusItem();
    if (focus != nullptr && (focus == self || self->isAncestorOf(focus))) *target = queryAccessibleInterface(focus);
  }
  return *target != nullptr ? 0 : -1;
}

int KsItemAccessible::navigateToLabel(int entry, std::unique_ptr<KsAccessibleInterface>* target) const {
  std::vector<std::unique_ptr<KsAccessibleInterface>> candidates = siblings();
  // The parent is asked too, after the siblings, so a label may be either a sibling or the
  // enclosing item.
  if (std::unique_ptr<KsAccessibleInterface> parent = queryAccessibleInterface(item()->parentItem())) {
    candidates.push_back(std::move(parent));
  }
  int counted = 0;
  for (std::unique_ptr<KsAccessibleInterface>& candidate : candidates) {
    // Each candidate is asked for its own relation to us, and the entry-th one, counting from 1,
    // that reports Label is taken.
    if ((candidate->relationTo(0, this, 0) & Label) != 0 && ++counted == entry) {
      *target = std::move(candidate);
      return 0;
    }
  }
  return -1;
}

KsString KsItemAccessible::text(int kind, int child) const {
  const KsGraphicsItem* self = item();
  if (self == nullptr) return KsString();
  // A child's texts come from the child's own interface, asked about itself.
  if (child != 0) {
    const std::unique_ptr<KsAccessibleInterface> listed = childInterface(child);
    return listed != nullptr ? listed->text(kind, 0) : KsString();
  }
  switch (kind) {
    case Name:
      if (!m_texts[Name].isEmpty()) return m_texts[Name];
      return self->accessibleName();
    case Description:
      if (!m_texts[Description].isEmpty()) return m_texts[Description];
      // The description falls back from the stored text to the item's accessible description, then
      // to its tool tip.
      if (!self->accessibleDescription().isEmpty()) return self->accessibleDescription();
      return self->toolTip();
    // Value and Accelerator come only from the stored texts, with no fallback to the item.
    case Value: return m_texts[Value];
    case Help:
      if (!m_texts[Help].isEmpty()) return m_texts[Help];
      return self->whatsThis();
    case Accelerator: return m_texts[Accelerator];
    default: return KsString();
  }
}

KsRect KsItemAccessible::rect(int child) const {
  if (child != 0) {
    const std::unique_ptr<KsAccessibleInterface> listed = childInterface(child);
    return listed != nullptr ? listed->rect(0) : KsRect();
  }
  return screenRectOf(item());
}

int KsItemAccessible::role(int child) const {
  if (child != 0) {
    const std::unique_ptr<KsAccessibleInterface> listed = childInterface(child);
    return listed != nullptr ? listed->role(0) : 0;
  }
  return m_role;
}

int KsItemAccessible::state(int child) const {
  const KsGraphicsItem* self = item();
  // Any child id other than 0 reports no state bits.
  if (child != 0 || self == nullptr) return 0;
  int bits = 0;
  if (!self->isEnabled()) bits |= Unavailable;
  if (self->hasFocus()) bits |= Focused;
  if (!self->isVisible()) bits |= Invisible;
  if (IsFocusable(self)) bits |= Focusable;
  return bits;
}

KsString KsItemAccessible::actionText(int action, int kind, int child) const {
  if (child != 0) return KsString();
  // The default action is described with the SetFocus texts.
  if (action == DefaultAction) action = SetFocus;
  for (const ActionTexts& texts : kActionTexts) {
    if (texts.action != action) continue;
    switch (kind) {
      case Name: return KsString(texts.name);
      case Description: return KsString(texts.description);
      case Accelerator: return KsString(texts.accelerator);
      default: return KsString();
    }
  }
  return KsString();
}

bool KsItemAccessible::doAction(int action, int child, const KsVariant&) {
  KsGraphicsItem* self = item();
  // Only the default action or SetFocus, asked of an enabled and focusable item itself, does
  // anything, and it moves focus to the item.
  if ((action != DefaultAction && action != SetFocus) || child != 0 || self == nullptr || !self->isEnabled()) {
    return false;
  }
  if (!IsFocusable(self)) return false;
  self->setFocus();
  return true;
}
