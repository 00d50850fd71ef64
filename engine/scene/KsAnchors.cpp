/*
 * Keeps one item placed against its parent or siblings. Anchored edges, a fill target or a centre
 * target are stored here, and each setter re-runs the layout pass that owns that axis. Targets are
 * reference-counted in m_dependencies, so an item used by several anchors is watched once and
 * unwatched at its last release. itemChanged and relayout take change notices from watched items
 * and re-run only the passes whose axis moved. Fill takes precedence over centerIn, and either one
 * over edge anchors; per-pass nesting counters stop updates that re-enter through change notices
 * or loop between items.
 */
#include "scene/KsAnchors.h"

#include "core/KsDebug.h"
#include "scene/KsGraphicsItem.h"

namespace {

// Half of an odd whole width rounds up, so that a centred item sits a pixel right of true centre
// rather than straddling a pixel edge.
double HalfOf(double extent) { return ksTruncate(extent) % 2 == 0 ? extent / 2 : (extent + 1) / 2; }

// A line of an item in its parent's coordinates.
double LinePosition(const KsGraphicsItem* item, int kind) {
  // Baseline shares the top position; kinds not listed give 0.
  switch (kind) {
    case KsAnchorLine::Left:
      return item->x();
    case KsAnchorLine::Right:
      return item->x() + item->width();
    case KsAnchorLine::HorizontalCenter:
      return item->x() + HalfOf(item->width());
    case KsAnchorLine::Top:
    case KsAnchorLine::Baseline:
      return item->y();
    case KsAnchorLine::Bottom:
      return item->y() + item->height();
    case KsAnchorLine::VerticalCenter:
      return item->y() + HalfOf(item->height());
    default:
      return 0.0;
  }
}

// A line of the parent in the parent's own coordinates.
double ParentLinePosition(const KsGraphicsItem* parent, int kind) {
  // The item's x and y are in the parent's coordinates, where the parent's own left and top are 0,
  // so only the far and centre lines need its size.
  switch (kind) {
    case KsAnchorLine::Right:
      return parent->width();
    case KsAnchorLine::HorizontalCenter:
      return HalfOf(parent->width());
    case KsAnchorLine::Bottom:
      return parent->height();
    case KsAnchorLine::VerticalCenter:
      return HalfOf(parent->height());
    default:
      return 0.0;
  }
}

// True when ksFuzzyCompare reports the two values as unequal; relayout uses it to decide whether
// an axis really moved.
bool Differs(double a, double b) { return !ksFuzzyCompare(a, b); }

// Holds a nesting counter raised for a scope.
class Nesting {
 public:
  // Raised here and lowered when the scope ends, on every return path, so the counter stays
  // balanced.
  explicit Nesting(int* counter) : m_counter(counter) { ++*m_counter; }
  ~Nesting() { --*m_counter; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;

 private:
  int* m_counter;
};

}  // namespace

// Listens for geometry, position and destroy notices, and watches its own item directly rather
// than through m_dependencies.
KsAnchors::KsAnchors(KsGraphicsItem* item)
    : KsItemChangeListener(GeometryChange | Destroyed | PositionChange), m_item(item) {
  watch(item);
}

KsAnchors::~KsAnchors() {
  // The map is emptied first, so that detached() takes each unwatch for a release of ours.
  const std::map<KsGraphicsItem*, int> dependencies = std::move(m_dependencies);
  // A moved-from map is only promised to be valid, not empty; clearing makes it empty for certain.
  m_dependencies.clear();
  for (const auto& entry : dependencies) unwatch(entry.first);
  unwatch(m_item);
}

int KsAnchors::dependencyCount(const KsGraphicsItem* item) const {
  // The map is keyed by non-const pointers, hence the cast for the lookup; an item never used as a
  // target counts 0.
  const auto found = m_dependencies.find(const_cast<KsGraphicsItem*>(item));
  return found != m_dependencies.end() ? found->second : 0;
}

// Targets.

void KsAnchors::setFill(KsGraphicsItem* target) {
  // Setting the same target again does nothing; an invalid target is reported and the current fill
  // is kept.
  if (target == m_fill) return;
  if (target != nullptr && !isValidTarget(target)) return;
  // The new target is stored before the old one is released. Passing null only releases: the item
  // keeps its current geometry and no layout runs.
  KsGraphicsItem* old = m_fill;
  m_fill = target;
  if (old != nullptr) releaseDependency(old);
  if (target == nullptr) return;
  addDependency(target);
  applyFill();
}

// Same order as setFill; applyCenterIn does nothing while a fill is set.
void KsAnchors::setCenterIn(KsGraphicsItem* target) {
  if (target == m_centerIn) return;
  if (target != nullptr && !isValidTarget(target)) return;
  KsGraphicsItem* old = m_centerIn;
  m_centerIn = target;
  if (old != nullptr) releaseDependency(old);
  if (target == nullptr) return;
  addDependency(target);
  applyCenterIn();
}

// VerticalCenter and any kind not listed share the last slot.
KsAnchorLine& KsAnchors::lineFor(int edge) {
  switch (edge) {
    case KsAnchorLine::Left:
      return m_left;
    case KsAnchorLine::Right:
      return m_right;
    case KsAnchorLine::HorizontalCenter:
      return m_horizontalCenter;
    case KsAnchorLine::Top:
      return m_top;
    case KsAnchorLine::Bottom:
      return m_bottom;
    default:
      return m_verticalCenter;
  }
}

// edge is a single kind bit. A line without an item fails isValidTarget, so this method never
// clears an edge.
void KsAnchors::setEdge(int edge, const KsAnchorLine& line) {
  KsAnchorLine& slot = lineFor(edge);
  if (slot == line) return;
  const bool horizontal = (edge & KsAnchorLine::kHorizontalKinds) != 0;
  if (!horizontal && !isValidCombination(false)) return;
  if (!isValidTarget(line, horizontal)) return;
  // The bit is set tentatively so isValidCombination sees the result. On refusal it is restored to
  // its earlier state: adding hcenter to left and right is refused, while re-targeting an already
  // used edge keeps its bit.
  const int wasUsed = m_usedAnchors & edge;
  m_usedAnchors |= edge;
  if (!isValidCombination(horizontal)) {
    m_usedAnchors = (m_usedAnchors & ~edge) | wasUsed;
    return;
  }
  // Releasing before adding means that re-targeting another line of the same item drops its count
  // to zero, unwatching and then watching it again.
  KsGraphicsItem* old = slot.item;
  slot = line;
  if (old != nullptr) releaseDependency(old);
  addDependency(line.item);
  if (horizontal) {
    updateHorizontal();
  } else {
    updateVertical();
  }
}

bool KsAnchors::isValidTarget(const KsAnchorLine& line, bool horizontal) const {
  if (line.item == nullptr) {
    report("Cannot anchor to a null item.");
    return false;
  }
  if (horizontal && !line.isHorizontal()) {
    report("Cannot anchor a horizontal edge to a vertical edge.");
    return false;
  }
  if (!horizontal && !line.isVertical()) {
    report("Cannot anchor a vertical edge to a horizontal edge.");
    return false;
  }
  return isValidTarget(line.item);
}

// The parent/sibling test runs first; the item itself has its own parent and so passes it, which
// is why self is checked separately. Two items with no parent also count as siblings.
bool KsAnchors::isValidTarget(const KsGraphicsItem* target) const {
  if (!isParent(target) && !isSibling(target)) {
    report("Cannot anchor to an item that isn't a parent or sibling.");
    return false;
  }
  if (target == m_item) {
    report("Cannot anchor item to self.");
    return false;
  }
  return true;
}

// Refuses only the full set of three per axis; any two may be combined. Baseline is not part of
// the vertical set.
bool KsAnchors::isValidCombination(bool horizontal) const {
  if (horizontal) {
    if ((m_usedAnchors & KsAnchorLine::kHorizontalKinds) != KsAnchorLine::kHorizontalKinds) return true;
    report("Cannot specify left, right, and hcenter anchors.");
    return false;
  }
  constexpr int all = KsAnchorLine::Top | KsAnchorLine::Bottom | KsAnchorLine::VerticalCenter;
  if ((m_usedAnchors & all) != all) return true;
  report("Cannot specify top, bottom, and vcenter anchors.");
  return false;
}

void KsAnchors::report(const char* message) const { KsDebug(0) << m_item->objectName() << " " << message << " "; }

// Counts uses per target and starts watching on the first one.
void KsAnchors::addDependency(KsGraphicsItem* target) {
  if (++m_dependencies[target] == 1) watch(target);
}

// Unknown targets are ignored. At the last release the entry is erased before unwatching, so
// detached() finds nothing and treats it as a release.
void KsAnchors::releaseDependency(KsGraphicsItem* target) {
  const auto found = m_dependencies.find(target);
  if (found == m_dependencies.end()) return;
  if (--found->second > 0) return;
  m_dependencies.erase(found);
  unwatch(target);
}

// Margins.

void KsAnchors::setLeftMargin(double margin) {
  // The exact comparison skips work only for an identical value. With a fill set, the fill is
  // reapplied; otherwise the horizontal pass runs, which does nothing while centerIn is set.
  if (margin == m_leftMargin) return;
  m_leftMargin = margin;
  if (m_fill != nullptr) {
    applyFill();
  } else {
    updateHorizontal();
  }
}

void KsAnchors::setRightMargin(double margin) {
  if (margin == m_rightMargin) return;
  m_rightMargin = margin;
  if (m_fill != nullptr) {
    applyFill();
  } else {
    updateHorizontal();
  }
}

void KsAnchors::setTopMargin(double margin) {
  if (margin == m_topMargin) return;
  m_topMargin = margin;
  if (m_fill != nullptr) {
    applyFill();
  } else {
    updateVertical();
  }
}

void KsAnchors::setBottomMargin(double margin) {
  if (margin == m_bottomMargin) return;
  m_bottomMargin = margin;
  if (m_fill != nullptr) {
    applyFill();
  } else {
    updateVertical();
  }
}

// The offset is used by centerIn when one is set, otherwise by the centre edge anchor.
void KsAnchors::setHorizontalCenterOffset(double offset) {
  if (offset == m_horizontalCenterOffset) return;
  m_horizontalCenterOffset = offset;
  if (m_centerIn != nullptr) {
    applyCenterIn();
  } else {
    updateHorizontal();
  }
}

void KsAnchors::setVerticalCenterOffset(double offset) {
  if (offset == m_verticalCenterOffset) return;
  m_verticalCenterOffset = offset;
  if (m_centerIn != nullptr) {
    applyCenterIn();
  } else {
    updateVertical();
  }
}

// A side follows the shared margin only if it is zero or still equal to the old shared value. With
// margins 4 and left set to 5, setMargins(6) moves right, top and bottom to 6 and leaves left at
// 5. Each side setter re-lays out, so this can run up to four passes.
void KsAnchors::setMargins(double m) {
  if (m == m_margins) return;
  const double old = m_margins;
  if (m_rightMargin == 0.0 || m_rightMargin == old) setRightMargin(m);
  if (m_leftMargin == 0.0 || m_leftMargin == old) setLeftMargin(m);
  if (m_topMargin == 0.0 || m_topMargin == old) setTopMargin(m);
  if (m_bottomMargin == 0.0 || m_bottomMargin == old) setBottomMargin(m);
  // Stored last, because the side checks above compare against the previous shared value.
  m_margins = m;
}

// Positions.

bool KsAnchors::isParent(const KsGraphicsItem* target) const {
  return target != nullptr && target == m_item->parentItem();
}

bool KsAnchors::isSibling(const KsGraphicsItem* target) const {
  return target != nullptr && target->parentItem() == m_item->parentItem();
}

// Converts the target line to the parent's coordinates, the space in which this item's x and y are
// set.
double KsAnchors::placedPosition(const KsAnchorLine& line) const {
  return isParent(line.item) ? ParentLinePosition(line.item, line.kind) : LinePosition(line.item, line.kind);
}

// Measures from one anchored line to the other, each with its offset, into *size. Returns false
// when the two lines are not both on the parent, both on siblings, or one of each, such as when a
// line has no item.
bool KsAnchors::stretch(const KsAnchorLine& edge1, const KsAnchorLine& edge2, double offset1, double offset2,
                        int parentKind, double* size) const {
  const bool parent1 = isParent(edge1.item);
  const bool parent2 = isParent(edge2.item);
  const bool sibling1 = isSibling(edge1.item);
  const bool sibling2 = isSibling(edge2.item);
  const double position1 = edge1.item != nullptr ? LinePosition(edge1.item, edge1.kind) : 0.0;
  const double position2 = edge2.item != nullptr ? LinePosition(edge2.item, edge2.kind) : 0.0;
  if ((parent1 && parent2) || (sibling1 && sibling2)) {
    *size = (position2 + offset2) - (position1 + offset1);
    return true;
  }
  // A sibling's line is in the parent's coordinates: the parent's own line of the kind makes the
  // two comparable.
  const KsGraphicsItem* parent = m_item->parentItem();
  // A sibling's line is in parent coordinates, while the parent's own line from LinePosition is in
  // the grandparent's; adding the parent's parentKind line converts it. With the parent at x 10
  // and width 100, a sibling's right edge at 50, left margin 5 and right margin 5: 105 - (10 + 50
  // + 5) = 40.
  if (parent2 && sibling1) {
    *size = (position2 + offset2) - (LinePosition(parent, parentKind) + position1 + offset1);
    return true;
  }
  if (sibling2 && parent1) {
    *size = (LinePosition(parent, parentKind) + position2 + offset2) - (position1 + offset1);
    return true;
  }
  return false;
}

// Layout.

void KsAnchors::updateHorizontal() {
  // Fill and centerIn position the item themselves, so edge anchors wait until both are unset.
  if (m_fill != nullptr || m_centerIn != nullptr) return;
  if (m_horizontalNesting >= kMaxNesting) {
    report("Possible anchor loop detected on horizontal anchor.");
    return;
  }
  // While this guard lives, the item's own geometry notices are ignored by relayout, and re-entry
  // past kMaxNesting is reported as a loop.
  const Nesting nesting(&m_horizontalNesting);
  if ((m_usedAnchors & KsAnchorLine::Left) != 0) {
    double width = 0.0;
    bool valid = false;
    if ((m_usedAnchors & KsAnchorLine::Right) != 0) {
      valid = stretch(m_left, m_right, m_leftMargin, -m_rightMargin, KsAnchorLine::Left, &width);
    } else if ((m_usedAnchors & KsAnchorLine::HorizontalCenter) != 0) {
      // Left to centre is half the width, hence the doubling. Against a parent 100 wide, left 0
      // and centre 50 give a width of 100.
      valid = stretch(m_left, m_horizontalCenter, m_leftMargin, m_horizontalCenterOffset, KsAnchorLine::Left, &width);
      width *= 2;
    }
    if (valid) m_item->setWidth(width);
    if (isParent(m_left.item) || isSibling(m_left.item)) m_item->setX(placedPosition(m_left) + m_leftMargin);
  } else if ((m_usedAnchors & KsAnchorLine::Right) != 0) {
    double half = 0.0;
    if ((m_usedAnchors & KsAnchorLine::HorizontalCenter) != 0 &&
        stretch(m_horizontalCenter, m_right, m_horizontalCenterOffset, -m_rightMargin, KsAnchorLine::Left, &half)) {
      m_item->setWidth(2 * half);
    }
    if (isParent(m_right.item) || isSibling(m_right.item)) {
      // The width is set before x is computed, because x is measured back from the right line by
      // the width.
      m_item->setX(placedPosition(m_right) - m_item->width() - m_rightMargin);
    }
  } else if ((m_usedAnchors & KsAnchorLine::HorizontalCenter) != 0) {
    if (isParent(m_horizontalCenter.item) || isSibling(m_horizontalCenter.item)) {
      // Against a parent 100 wide, an item 15 wide gets x = 50 - 8 = 42, since HalfOf(15) is 8.
      m_item->setX(placedPosition(m_horizontalCenter) - HalfOf(m_item->width()) + m_horizontalCenterOffset);
    }
  }
}

// Mirrors updateHorizontal on the vertical axis, using top, bottom and vertical centre.
void KsAnchors::updateVertical() {
  if (m_fill != nullptr || m_centerIn != nullptr) return;
  if (m_verticalNesting >= kMaxNesting) {
    report("Possible anchor loop detected on vertical anchor.");
    return;
  }
  const Nesting nesting(&m_verticalNesting);
  if ((m_usedAnchors & KsAnchorLine::Top) != 0) {
    double height = 0.0;
    bool valid = false;
    if ((m_usedAnchors & KsAnchorLine::Bottom) != 0) {
      valid = stretch(m_top, m_bottom, m_topMargin, -m_bottomMargin, KsAnchorLine::Top, &height);
    } else if ((m_usedAnchors & KsAnchorLine::VerticalCenter) != 0) {
      valid = stretch(m_top, m_verticalCenter, m_topMargin, m_verticalCenterOffset, KsAnchorLine::Top, &height);
      height *= 2;
    }
    if (valid) m_item->setHeight(height);
    if (isParent(m_top.item) || isSibling(m_top.item)) m_item->setY(placedPosition(m_top) + m_topMargin);
  } else if ((m_usedAnchors & KsAnchorLine::Bottom) != 0) {
    double half = 0.0;
    if ((m_usedAnchors & KsAnchorLine::VerticalCenter) != 0 &&
        stretch(m_verticalCenter, m_bottom, m_verticalCenterOffset, -m_bottomMargin, KsAnchorLine::Top, &half)) {
      m_item->setHeight(2 * half);
    }
    if (isParent(m_bottom.item) || isSibling(m_bottom.item)) {
      m_item->setY(placedPosition(m_bottom) - m_item->height() - m_bottomMargin);
    }
  } else if ((m_usedAnchors & KsAnchorLine::VerticalCenter) != 0) {
    if (isParent(m_verticalCenter.item) || isSibling(m_verticalCenter.item)) {
      m_item->setY(placedPosition(m_verticalCenter) - HalfOf(m_item->height()) + m_verticalCenterOffset);
    }
  }
}

// Against the parent the position is just the margins; against a sibling the sibling's position is
// added. For any other target the position is left alone but the size is still set.
void KsAnchors::applyFill() {
  if (m_fill == nullptr) return;
  if (m_fillNesting >= kMaxNesting) {
    report("Possible anchor loop detected on fill.");
    return;
  }
  const Nesting nesting(&m_fillNesting);
  if (isParent(m_fill)) {
    m_item->setPos(m_leftMargin, m_topMargin);
  } else if (isSibling(m_fill)) {
    m_item->setPos(m_fill->x() + m_leftMargin, m_fill->y() + m_topMargin);
  }
  // Keeps the rectangle's own x and y and changes only its size: a fill 200 wide with margins 10
  // and 5 gives a width of 185.
  const KsRectF rect = m_item->rect();
  m_item->setRect(KsRectF(rect.x, rect.y, m_fill->width() - m_leftMargin - m_rightMargin,
                          m_fill->height() - m_topMargin - m_bottomMargin));
}

void KsAnchors::applyCenterIn() {
  if (m_centerIn == nullptr || m_fill != nullptr) return;
  if (m_centerInNesting >= kMaxNesting) {
    report("Possible anchor loop detected on centerIn.");
    return;
  }
  const Nesting nesting(&m_centerInNesting);
  // Target 100 wide and item 15 wide give 50 - 8 = 42, before the offset is added.
  const double x = HalfOf(m_centerIn->width()) - HalfOf(m_item->width()) + m_horizontalCenterOffset;
  const double y = HalfOf(m_centerIn->height()) - HalfOf(m_item->height()) + m_verticalCenterOffset;
  if (isParent(m_centerIn)) {
    m_item->setPos(x, y);
  } else if (isSibling(m_centerIn)) {
    m_item->setPos(m_centerIn->x() + x, m_centerIn->y() + y);
  }
}

void KsAnchors::relayout(KsGraphicsItem* changed, const KsRectF& newGeometry, const KsRectF& oldGeometry) {
  // The item changing under an update of this set is this set's own doing; the update goes on.
  if (changed == m_item && m_horizontalNesting + m_verticalNesting + m_fillNesting + m_centerInNesting > 0) return;
  // Moving the parent does not change its children's coordinates, so only a change in the parent's
  // size matters.
  if (changed == m_item->parentItem() && !Differs(newGeometry.width, oldGeometry.width) &&
      !Differs(newGeometry.height, oldGeometry.height)) {
    return;
  }
  // Both calls do nothing unless their target is set. After them, each edge pass runs only if its
  // axis changed.
  applyFill();
  applyCenterIn();
  if (Differs(newGeometry.x, oldGeometry.x) || Differs(newGeometry.width, oldGeometry.width)) updateHorizontal();
  if (Differs(newGeometry.y, oldGeometry.y) || Differs(newGeometry.height, oldGeometry.height)) updateVertical();
}

void KsAnchors::itemChanged(int mask, KsGraphicsItem* item, const KsVariant& newValue, const KsVariant& oldValue) {
  // The mask is compared whole, so a mask with more than one bit set takes neither branch.
  if (mask == GeometryChange) {
    const KsRectF now = newValue.toRectF();
    // Remembered so that the position notice that may follow the same move can be skipped.
    m_lastMoved = item;
    m_lastMovedTo = KsPointF(now.x, now.y);
    relayout(item, now, oldValue.toRectF());
  } else if (mask == PositionChange && item != m_item->parentItem()) {
    const KsPointF now = newValue.toPointF();
    // A move told as a geometry change just before needs no second pass.
    const bool told = item == m_lastMoved && now == m_lastMovedTo;
    // Cleared in every case, so one geometry notice suppresses at most one position notice.
    m_lastMoved = nullptr;
    if (told) return;
    // Old and new rectangles share the current size, so only the axes whose position changed are
    // re-laid out.
    const KsSizeF size = item->size();
    const KsPointF before = oldValue.toPointF();
    relayout(item, KsRectF(now.x, now.y, size.width, size.height), KsRectF(before.x, before.y, size.width, size.height));
  }
}

// The entry is erased without unwatching, and each reference to the item is cleared.
void KsAnchors::detached(KsGraphicsItem* item) {
  // Only an item being destroyed leaves while still a dependency: releases erase it first.
  const auto found = m_dependencies.find(item);
  if (found == m_dependencies.end()) return;
  m_dependencies.erase(found);
  if (m_fill == item) m_fill = nullptr;
  if (m_centerIn == item) m_centerIn = nullptr;
  if (m_lastMoved == item) m_lastMoved = nullptr;
  // Each edge anchored to the item loses its line and its used bit. No pass runs afterwards, so
  // the item keeps its last geometry.
  for (const int edge : {KsAnchorLine::Left, KsAnchorLine::Right, KsAnchorLine::HorizontalCenter, KsAnchorLine::Top,
                         KsAnchorLine::Bottom, KsAnchorLine::VerticalCenter}) {
    KsAnchorLine& line = lineFor(edge);
    if (line.item != item) continue;
    line = KsAnchorLine();
    m_usedAnchors &= ~edge;
  }
}
