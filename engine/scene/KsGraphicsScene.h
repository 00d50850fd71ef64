#pragma once
// The item trees of one window. The scene registers its items and top-level items, keeps the focus
// item, the mouse-grab stack and a few role items (pressed, dragged, hovered, frame window), answers
// which items lie at a point, gathers repaint requests for 16 ms and hands them to its views, and
// paints the item trees with clipping, opacity and transforms. Lives on the user-interface thread.

#include <array>
#include <memory>
#include <vector>

#include "core/KsObject.h"
#include "core/KsRttiObject.h"
#include "core/KsSharedHolder.h"
#include "core/KsTimer.h"
#include "core/KsTrackable.h"
#include "core/KsVariant.h"
#include "scene/KsGeometry.h"
#include "scene/KsGraphicsSceneIndex.h"

class KsEvent;
class KsGraphicsItem;
class KsGraphicsView;
class KsPainter;
class KsSceneEventHandler;
class KsSceneListener;
class KsTransform;

class KsGraphicsScene : public KsObject, public KsRttiObject, public KsTrackable {
 public:
  enum Role {
    HoveredItem = 0,     // the top of the view handler's hover stack
    FocusItem = 1,
    LastFocusItem = 2,
    TabChainHead = 5,
    FrameWindowItem = 6,
    DragItem = 7,        // accepted the drag start
    PressedItem = 8,
    DraggingItem = 10,   // the drag item once it has had a drag move
    RoleCount = 15,
  };

  // Repaint requests are gathered this long.
  static constexpr int kUpdateIntervalMs = 16;

  static const ClassRecord* staticClassRecord();

  explicit KsGraphicsScene(KsObject* parent = nullptr);
  // Deletes its top-level items when it owns them; leaves the others whole, outside any scene.
  ~KsGraphicsScene() override;
  const ClassRecord* classRecord() const override;

  // The virtual operations, in the engine's slot order.
  // Focuses the end of the item's focus-proxy chain; an item that cannot take the focus clears it.
  virtual void setFocusItem(KsGraphicsItem* item, int reason);
  virtual void windowFocusIn(int reason);
  virtual void windowFocusOut();
  // Moves the focus along the Tab chain; false when no item took it.
  virtual bool focusNextPrevChild(bool next);

  // Items. Adding an item adds its subtree; removing it removes the subtree, unless it is being
  // destroyed (its children have gone already).
  void addItem(KsGraphicsItem* item);
  void removeItem(KsGraphicsItem* item);
  // KsGraphicsSceneIndex::Ascending or Descending.
  std::vector<KsGraphicsItem*> items(int order) const;
  // Topmost first; cached for the point until an item changes.
  const std::vector<KsGraphicsItem*>& itemsAt(const KsPoint& point);
  void dropItemsAtCache();
  // Topmost first.
  const std::vector<KsGraphicsItem*>& topLevelItems();
  void markTopLevelItemsUnsorted();
  // The union of the top-level trees' areas.
  KsRectF sceneRect() const;
  KsGraphicsSceneIndex* index() const { return m_index.get(); }
  // With owning on, the scene deletes its top-level items when it is destroyed.
  void setOwnsItems(bool owning) { m_ownsItems = owning; }

  KsGraphicsItem* roleItem(int role) const;
  void setRoleItem(int role, KsGraphicsItem* item);
  KsGraphicsItem* focusItem() const { return roleItem(FocusItem); }
  bool hasFocus() const { return m_hasFocus; }

  // The scene takes the handler over; the previous one is deleted.
  void setEventHandler(KsSceneEventHandler* handler);
  KsSceneEventHandler* eventHandler() const { return m_eventHandler; }
  void addListener(KsSceneListener* listener);
  void removeListener(KsSceneListener* listener);
  // True when the event was accepted.
  bool sendEvent(KsEvent* event);
  // Targets the event at the item first.
  bool sendEvent(KsGraphicsItem* item, KsEvent* event);
  // The first item under the point that accepts the event, the search stopping after an item that
  // blocks input below.
  KsGraphicsItem* topmostAcceptingItem(const KsPoint& point, const KsEvent& event);

  // Mouse grabs: a stack, the top receives the mouse.
  void grabMouse(KsGraphicsItem* item, bool implicit);
  // Also ungrabs every item grabbed after it.
  void ungrabMouse(KsGraphicsItem* item);
  KsGraphicsItem* mouseGrabberItem() const;
  // Ungrabs the top when its grab is implicit.
  void releaseImplicitGrab();

  // Repaints: gathered, then handed to every view at the next flush.
  void invalidate(const KsRectF& rect);
  void queueItemUpdate(KsGraphicsItem* item);
  void flush();
  bool isUpdatePending() const { return m_updateTimer.isActive(); }

  void addView(KsGraphicsView* view);
  void removeView(KsGraphicsView* view);
  const std::vector<KsGraphicsView*>& views() const { return m_views; }

  // Paints the top-level trees over the exposed rectangle (scene coordinates); the view transform,
  // when given, follows each item's scene transform.
  void drawItems(KsPainter* painter, const KsTransform* viewTransform, const KsRectF& exposed);

  // Called by items.
  void itemChanged(KsGraphicsItem* item, int change, const KsVariant& newValue, const KsVariant& oldValue);
  void registerTopLevelItem(KsGraphicsItem* item);
  void unregisterTopLevelItem(KsGraphicsItem* item);

 private:
  void notifyListeners(int kind, KsGraphicsItem* item);
  void sortTopLevelItems();
  void drawItem(KsGraphicsItem* item, KsPainter* painter, const KsTransform* viewTransform, const KsRectF& exposed,
                double parentOpacity, bool parentEnabled);
  bool canTakeTabFocus(const KsGraphicsItem* candidate, const KsGraphicsItem* focus) const;

  std::unique_ptr<KsGraphicsSceneIndex> m_index;
  KsSharedHolder<std::vector<KsGraphicsItem*>> m_topLevelItems;
  int m_nextTopLevelIndex = 0;
  std::vector<KsGraphicsView*> m_views;
  KsSceneEventHandler* m_eventHandler = nullptr;  // owned
  std::array<KsGraphicsItem*, RoleCount> m_roles {};
  bool m_topLevelUnsorted = true;
  bool m_hasFocus = false;
  bool m_itemsAtCacheValid = false;
  bool m_topGrabImplicit = false;
  bool m_ownsItems = false;
  bool m_fullUpdatePending = false;
  KsTimer m_updateTimer;
  std::vector<KsSceneListener*> m_listeners;
  KsPoint m_itemsAtPoint;
  std::vector<KsGraphicsItem*> m_itemsAtCache;
  std::vector<KsGraphicsItem*> m_grabStack;
  KsGraphicsItem* m_lastGrabber = nullptr;
  KsRectF m_fullUpdateArea;
  std::vector<KsRectF> m_dirtyRects;
  std::vector<KsGraphicsItem*> m_queuedItems;
};
