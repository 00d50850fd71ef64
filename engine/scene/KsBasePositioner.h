#pragma once
// An item that places its children one after another with a fixed spacing and takes the size of
// its content. It re-lays them whenever a child is added, removed, resized, moved, shown or
// hidden. The base class places nothing; the column and the row do. Lives on the user-interface
// thread.

#include <vector>

#include "scene/KsGraphicsItem.h"
#include "scene/KsItemChangeListener.h"

class KsBasePositioner : public KsGraphicsItem {
 public:
  enum Direction { NoDirection = 0, Horizontal = 1, Vertical = 2, BothDirections = 3 };

  static const ClassRecord* staticClassRecord();

  explicit KsBasePositioner(KsGraphicsItem* parent = nullptr, int direction = NoDirection);
  // Stops watching the children first: a child destroyed afterwards must not re-lay a positioner
  // that is half gone.
  ~KsBasePositioner() override;
  const ClassRecord* classRecord() const override;

  // Places the visible children and widens the content size to hold them.
  virtual void doPositioning(KsSizeF* contentSize);
  // Says on the debug stream when a child's anchors fight the positioner.
  virtual void reportConflictingAnchors();

  KsVariant itemChange(int change, const KsVariant& value) override;

  double spacing() const { return m_spacing; }
  void setSpacing(double spacing);
  int direction() const { return m_direction; }
  // Lays the children out again; nothing while a layout runs.
  void prePositioning();
  // The content size; the positioner takes it while it follows its content.
  void setImplicitWidth(double width);
  void setImplicitHeight(double height);
  double implicitWidth() const { return m_contentWidth; }
  double implicitHeight() const { return m_contentHeight; }
  bool hasAnchorConflict() const { return (m_positionerFlags & kAnchorConflict) != 0; }

 protected:
  struct PositionedItem {
    KsGraphicsItem* item;
    bool isNew;
    bool isVisible;
  };
  const std::vector<PositionedItem>& positionedItems() const { return m_positioned; }
  // Places the visible children one after another along the direction (Horizontal or Vertical).
  void placeInLine(int along, KsSizeF* contentSize);
  // Sets the conflict flag and reports it when a child uses one of the edges, a fill or a centring.
  void reportAnchorsUsing(int edges, const char* message);

 private:
  // Tells the positioner of every change of a watched child.
  class ChildWatcher : public KsItemChangeListener {
   public:
    explicit ChildWatcher(KsBasePositioner* positioner) : KsItemChangeListener(kMask), m_positioner(positioner) {}
    void itemChanged(int mask, KsGraphicsItem* item, const KsVariant& newValue, const KsVariant& oldValue) override;

   private:
    static constexpr int kMask = 31;
    KsBasePositioner* m_positioner;
  };

  static constexpr unsigned kPositioning = 0x2;
  static constexpr unsigned kAnchorConflict = 0x4;
  static constexpr unsigned kWidthFollowsContent = 0x20;
  static constexpr unsigned kHeightFollowsContent = 0x40;

  ChildWatcher m_watcher {this};
  std::vector<PositionedItem> m_positioned;
  int m_direction;
  double m_spacing = 0.0;
  unsigned m_positionerFlags = kWidthFollowsContent | kHeightFollowsContent;
  double m_contentWidth = 0.0;
  double m_contentHeight = 0.0;
  KsGraphicsItem* m_leavingChild = nullptr;  // still among the children while it is being removed
};

KS_REGISTER_CLASS(KsBasePositioner)
