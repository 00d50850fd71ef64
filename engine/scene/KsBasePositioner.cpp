/*
 * Registers the base positioner and keeps its list of positioned children in step with its real
 * children. Adding or removing a child, changing the spacing and every change the child watcher
 * reports all lead to prePositioning. prePositioning rebuilds the list in sibling order, marks
 * which entries are new or newly shown, lets the subclass's doPositioning place them, and then
 * takes the content size as the implicit size. A flag blocks re-entry while a layout runs, so a
 * child moved during placement cannot start a nested layout.
 */
#include "scene/KsBasePositioner.h"

#include <algorithm>

#include "core/KsDebug.h"
#include "scene/KsAnchors.h"

namespace {

// Factory for the class record: a positioner with no parent and no direction.
KsRttiObject* CreatePositioner() { return new KsBasePositioner(); }

// A child that takes no room stays in the list but is marked not visible, so placeInLine skips it
// and adds no spacing for it.
bool TakesRoom(const KsGraphicsItem* child) {
  return child->isVisible() && child->width() != 0.0 && child->height() != 0.0;
}

}  // namespace

// Built once, on first call, with the graphics item's record as the parent class.
const ClassRecord* KsBasePositioner::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsBasePositioner", ksTypeId("GBPR"), &CreatePositioner,
                                                     KsGraphicsItem::staticClassRecord(), sizeof(KsBasePositioner));
  return record;
}

KsBasePositioner::KsBasePositioner(KsGraphicsItem* parent, int direction)
    : KsGraphicsItem(parent), m_direction(direction) {
  setFlag(HasNoContents);
}

// Each pass reads the watched list again and unwatches its last entry, so the loop runs until the
// list is empty.
KsBasePositioner::~KsBasePositioner() {
  while (!m_watcher.watchedItems().empty()) m_watcher.unwatch(m_watcher.watchedItems().back());
  m_positioned.clear();
}

const ClassRecord* KsBasePositioner::classRecord() const { return staticClassRecord(); }

void KsBasePositioner::doPositioning(KsSizeF*) {}

void KsBasePositioner::reportConflictingAnchors() {}

KsVariant KsBasePositioner::itemChange(int change, const KsVariant& value) {
  // For ChildAdded and ChildRemoved the value carries the child pointer; every change is also
  // passed on to the base class.
  auto* child = static_cast<KsGraphicsItem*>(value.toPointer());
  if (change == ChildAdded && child != nullptr) {
    prePositioning();
  } else if (change == ChildRemoved && child != nullptr) {
    m_positioned.erase(std::remove_if(m_positioned.begin(), m_positioned.end(),
                                      [child](const PositionedItem& record) { return record.item == child; }),
                       m_positioned.end());
    m_watcher.unwatch(child);
    // Set only for this re-layout, so prePositioning skips the child that is still listed among
    // the children, then cleared so later layouts see every child.
    m_leavingChild = child;
    prePositioning();
    m_leavingChild = nullptr;
  }
  return KsGraphicsItem::itemChange(change, value);
}

void KsBasePositioner::setSpacing(double spacing) {
  m_spacing = spacing;
  prePositioning();
}

void KsBasePositioner::prePositioning() {
  if ((m_positionerFlags & kPositioning) != 0) return;
  m_positionerFlags |= kPositioning;

  // A stable sort by sibling index makes placement follow sibling order; children with equal
  // indexes keep the order children() gave them.
  std::vector<KsGraphicsItem*> ordered = children();
  std::stable_sort(ordered.begin(), ordered.end(), [](const KsGraphicsItem* a, const KsGraphicsItem* b) {
    return a->siblingIndex() < b->siblingIndex();
  });
  // The old records are swapped out so their flags carry forward. A child not seen before is
  // watched and marked new. A child seen before that takes no room is marked not visible. A child
  // that was visible and still is becomes not new. A child that was hidden and now takes room is
  // visible and new again.
  std::vector<PositionedItem> old;
  old.swap(m_positioned);
  for (KsGraphicsItem* child : ordered) {
    if (child == nullptr || child == m_leavingChild || child->isBeingDestroyed()) continue;
    const auto found = std::find_if(old.begin(), old.end(),
                                    [child](const PositionedItem& record) { return record.item == child; });
    if (found == old.end()) {
      m_watcher.watch(child);
      m_positioned.push_back({child, true, TakesRoom(child)});
      continue;
    }
    PositionedItem record = *found;
    if (!TakesRoom(child)) {
      record.isVisible = false;
    } else if (record.isVisible) {
      record.isNew = false;
    } else {
      record.isVisible = true;
      record.isNew = true;
    }
    m_positioned.push_back(record);
  }

  KsSizeF content;
  doPositioning(&content);
  // The guard is lifted before the implicit size is set, so changes caused by the resize are not
  // blocked by it.
  m_positionerFlags &= ~kPositioning;
  setImplicitHeight(content.height);
  setImplicitWidth(content.width);
}

void KsBasePositioner::setImplicitWidth(double width) {
  // The size is always recorded; the item is resized only while the follow flag is set, which it
  // is from construction.
  m_contentWidth = width;
  if ((m_positionerFlags & kWidthFollowsContent) != 0) setWidth(width);
}

void KsBasePositioner::setImplicitHeight(double height) {
  m_contentHeight = height;
  if ((m_positionerFlags & kHeightFollowsContent) != 0) setHeight(height);
}

// Example, a column with spacing 4 and children 10 and 20 high: y is set to 0 and then 14, the
// offset ends at 38, and the height is 34. A child is moved only when the positioner's direction
// includes along and its position differs, so an unmoved child gets no setter call.
void KsBasePositioner::placeInLine(int along, KsSizeF* contentSize) {
  const bool vertical = along == Vertical;
  double offset = 0.0;
  for (const PositionedItem& record : m_positioned) {
    if (record.item == nullptr || !record.isVisible) continue;
    KsGraphicsItem* child = record.item;
    if ((m_direction & along) != 0) {
      if (vertical && child->y() != offset) child->setY(offset);
      if (!vertical && child->x() != offset) child->setX(offset);
    }
    if (vertical) {
      contentSize->width = std::max(contentSize->width, child->width());
      offset += child->height() + m_spacing;
    } else {
      contentSize->height = std::max(contentSize->height, child->height());
      offset += child->width() + m_spacing;
    }
  }
  // Nothing placed leaves -spacing, as the engine always reported.
  (vertical ? contentSize->height : contentSize->width) = offset - m_spacing;
}

void KsBasePositioner::reportAnchorsUsing(int edges, const char* message) {
  // Stops at the first child that uses any of the edges, a fill or a centring: the flag is set and
  // a single message goes out. The flag is never cleared here.
  for (const PositionedItem& record : m_positioned) {
    const KsAnchors* anchors = record.item != nullptr ? record.item->existingAnchors() : nullptr;
    if (anchors == nullptr) continue;
    if ((anchors->usedAnchors() & edges) == 0 && anchors->fill() == nullptr && anchors->centerIn() == nullptr) continue;
    m_positionerFlags |= kAnchorConflict;
    KsDebug(0) << objectName() << " " << message;
    return;
  }
}

// Every reported change re-lays the whole positioner, whatever the mask or the item.
void KsBasePositioner::ChildWatcher::itemChanged(int, KsGraphicsItem*, const KsVariant&, const KsVariant&) {
  m_positioner->prePositioning();
}
