#pragma once
// The anchor set of one item: its edges, its centre lines or the whole item tied to lines of its
// parent or of a sibling, with margins. The item is moved and resized at once whenever it or one
// of the items it is anchored to changes; there is no deferred layout pass. Invalid requests are
// refused with a line on the debug stream. Made by KsGraphicsItem::anchors and deleted with the
// item. Lives on the user-interface thread.
//
//   label->anchors()->setLeft(KsAnchorLine(icon, KsAnchorLine::Right));
//   label->anchors()->setLeftMargin(5);

#include <map>

#include "core/KsString.h"
#include "scene/KsAnchorLine.h"
#include "scene/KsGeometry.h"
#include "scene/KsItemChangeListener.h"

class KsGraphicsItem;

class KsAnchors : public KsItemChangeListener {
 public:
  // Nested updates of one kind beyond this depth are taken for an anchor loop.
  static constexpr int kMaxNesting = 2;

  // Watches the item at once.
  explicit KsAnchors(KsGraphicsItem* item);
  // Stops watching every item.
  ~KsAnchors() override;

  KsGraphicsItem* item() const { return m_item; }

  // Null clears the target without moving the item; otherwise the item is filled (or centred) at once.
  void setFill(KsGraphicsItem* target);
  KsGraphicsItem* fill() const { return m_fill; }
  void setCenterIn(KsGraphicsItem* target);
  KsGraphicsItem* centerIn() const { return m_centerIn; }

  void setLeft(const KsAnchorLine& line) { setEdge(KsAnchorLine::Left, line); }
  void setRight(const KsAnchorLine& line) { setEdge(KsAnchorLine::Right, line); }
  void setHorizontalCenter(const KsAnchorLine& line) { setEdge(KsAnchorLine::HorizontalCenter, line); }
  void setTop(const KsAnchorLine& line) { setEdge(KsAnchorLine::Top, line); }
  void setBottom(const KsAnchorLine& line) { setEdge(KsAnchorLine::Bottom, line); }
  void setVerticalCenter(const KsAnchorLine& line) { setEdge(KsAnchorLine::VerticalCenter, line); }
  const KsAnchorLine& left() const { return m_left; }
  const KsAnchorLine& right() const { return m_right; }
  const KsAnchorLine& horizontalCenter() const { return m_horizontalCenter; }
  const KsAnchorLine& top() const { return m_top; }
  const KsAnchorLine& bottom() const { return m_bottom; }
  const KsAnchorLine& verticalCenter() const { return m_verticalCenter; }
  // The edges of the item that are anchored, as a set of KsAnchorLine kinds.
  int usedAnchors() const { return m_usedAnchors; }

  void setLeftMargin(double margin);
  void setRightMargin(double margin);
  void setTopMargin(double margin);
  void setBottomMargin(double margin);
  void setHorizontalCenterOffset(double offset);
  void setVerticalCenterOffset(double offset);
  // Sets each of the four margins that is 0 or still the old common value to m.
  void setMargins(double m);
  double leftMargin() const { return m_leftMargin; }
  double rightMargin() const { return m_rightMargin; }
  double topMargin() const { return m_topMargin; }
  double bottomMargin() const { return m_bottomMargin; }
  double horizontalCenterOffset() const { return m_horizontalCenterOffset; }
  double verticalCenterOffset() const { return m_verticalCenterOffset; }
  double margins() const { return m_margins; }

  // How many anchors of this set refer to the item (0 when none).
  int dependencyCount(const KsGraphicsItem* item) const;

  // Listener operations: a watched item that moved or changed size re-lays the item; one being
  // destroyed is forgotten.
  void itemChanged(int mask, KsGraphicsItem* item, const KsVariant& newValue, const KsVariant& oldValue) override;
  void detached(KsGraphicsItem* item) override;

 private:
  KsAnchorLine& lineFor(int edge);
  void setEdge(int edge, const KsAnchorLine& line);
  // Whether the line may be the target of an edge of the direction; says why not on the debug stream.
  bool isValidTarget(const KsAnchorLine& line, bool horizontal) const;
  bool isValidTarget(const KsGraphicsItem* target) const;
  // False (with a message) when all three edges of one direction are in use.
  bool isValidCombination(bool horizontal) const;
  void report(const char* message) const;

  void addDependency(KsGraphicsItem* target);
  void releaseDependency(KsGraphicsItem* target);

  bool isParent(const KsGraphicsItem* target) const;
  bool isSibling(const KsGraphicsItem* target) const;
  // A line's position in the item's parent coordinates: the parent's own lines from its origin,
  // a sibling's from its position.
  double placedPosition(const KsAnchorLine& line) const;
  // The size between two lines with their offsets; false when the pair cannot be measured.
  bool stretch(const KsAnchorLine& edge1, const KsAnchorLine& edge2, double offset1, double offset2,
               int parentKind, double* size) const;

  void relayout(KsGraphicsItem* changed, const KsRectF& newGeometry, const KsRectF& oldGeometry);
  void updateHorizontal();
  void updateVertical();
  void applyFill();
  void applyCenterIn();

  KsGraphicsItem* m_item;
  KsGraphicsItem* m_fill = nullptr;
  KsGraphicsItem* m_centerIn = nullptr;
  KsAnchorLine m_left;
  KsAnchorLine m_right;
  KsAnchorLine m_top;
  KsAnchorLine m_bottom;
  KsAnchorLine m_horizontalCenter;
  KsAnchorLine m_verticalCenter;
  double m_leftMargin = 0.0;
  double m_rightMargin = 0.0;
  double m_topMargin = 0.0;
  double m_bottomMargin = 0.0;
  double m_verticalCenterOffset = 0.0;
  double m_horizontalCenterOffset = 0.0;
  double m_margins = 0.0;
  int m_usedAnchors = 0;
  int m_horizontalNesting = 0;
  int m_verticalNesting = 0;
  int m_fillNesting = 0;
  int m_centerInNesting = 0;
  std::map<KsGraphicsItem*, int> m_dependencies;
  // The item and position of the last geometry change told, which a position change repeats.
  const KsGraphicsItem* m_lastMoved = nullptr;
  KsPointF m_lastMovedTo;
};
