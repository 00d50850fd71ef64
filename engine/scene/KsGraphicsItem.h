#pragma once
// The node of the engine's scene graph. An item has its own rectangle, a position in its parent, a
// z value, visibility, enabled state, opacity, flags that tell the scene how to treat it, an
// optional event handler, change listeners and a few texts. It owns its children and lives in at
// most one scene. Children are stacked by ascending z, ties by insertion order; a descendant is
// always above its ancestor. Repaints are never immediate: the item asks its scene, which gathers
// them. Lives on the user-interface thread.

#include <vector>

#include "core/ClassRegistry.h"
#include "core/KsDynamicProperties.h"
#include "core/KsRttiObject.h"
#include "core/KsSharedHolder.h"
#include "core/KsString.h"
#include "core/KsVariant.h"
#include "paint/KsTransform.h"
#include "scene/KsGeometry.h"

class KsAbstractAnimation;
class KsAnchors;
class KsGraphicsScene;
class KsItemChangeListener;
class KsItemEventHandler;
class KsPainter;
class KsRegion;

class KsGraphicsItem : public KsRttiObject {
 public:
  // What the scene, the event dispatcher and the painter read of an item.
  enum Flag : unsigned {
    Movable = 0x1,                    // a press starts a drag of the item
    Focusable = 0x4,                  // may take the focus; wheel and focus events need it
    ClipsToShape = 0x8,               // painted clipped to its clip region, else its clip rectangle
    ClipsChildrenToShape = 0x10,      // children clipped likewise; look-ups that miss it skip them
    HasNoContents = 0x400,            // its own paint is skipped
    AcceptsHover = 0x10000,           // takes part in hover tracking
    StopsClickFocus = 0x20000,        // the click-focus search stops here
    BlocksInputBelow = 0x100000,      // the search for a mouse receiver stops here
    ChildrenInShape = 0x200000,       // children lie inside: not visited when the item is not exposed
    Accessible = 0x400000,            // listed as an accessible child
  };

  // The codes passed to itemChange and itemChanged, with their values.
  enum Change {
    PositionChange = 0,   // new and old position (KsPointF)
    ParentChange = 4,     // new and old parent (pointer)
    ChildAdded = 5,       // the child (pointer)
    ChildRemoved = 6,     // the child (pointer)
    FlagsChange = 11,     // new and old flags (unsigned)
    ZValueChange = 12,    // new and old z (double)
    GeometryChange = 14,  // new and old rectangle in parent coordinates (KsRectF)
  };

  enum FocusPolicy { TabFocus = 0x1, ClickFocus = 0x2 };

  static const ClassRecord* staticClassRecord();
  // The item with that sequence number, null when none lives.
  static KsGraphicsItem* findById(int sequenceNumber);
  // Whether a is stacked below b (both in one scene, or in no scene).
  static bool stacksBelow(const KsGraphicsItem* a, const KsGraphicsItem* b);

  // Becomes a child of the parent; without a parent, a top-level item of the scene when one is given.
  explicit KsGraphicsItem(KsGraphicsItem* parent = nullptr, KsGraphicsScene* scene = nullptr);
  KsGraphicsItem(const KsGraphicsItem&) = delete;
  KsGraphicsItem& operator=(const KsGraphicsItem&) = delete;

  // The virtual operations, in the engine's slot order.
  const ClassRecord* classRecord() const override;
  // Deletes the children (always the last one left), then leaves the scene or the parent.
  ~KsGraphicsItem() override;
  virtual KsRectF boundingRect() const;
  // The clip rectangle when both its extents are above 0, else the rectangle.
  virtual KsRectF clipRect() const;
  virtual void setClipRect(const KsRectF& rect);
  // Draws the item in its own coordinates; the painter's transform is set by the scene.
  virtual void paint(KsPainter* painter);
  virtual KsString itemPath() const;
  // The value to use for a change about to happen.
  virtual KsVariant itemChange(int change, const KsVariant& value);
  // Forwards to the scene; overrides keep calling it.
  virtual void itemChanged(int change, const KsVariant& newValue, const KsVariant& oldValue);
  virtual KsGraphicsItem* nextInTabChain();
  virtual KsGraphicsItem* previousInTabChain();
  virtual KsString toolTip() const;
  virtual KsString accessibleName() const;
  virtual KsString accessibleDescription() const;
  virtual KsString whatsThis() const;
  virtual void setProperty(const KsString& name, const KsVariant& value);
  // A null variant for a name that was never set.
  virtual KsVariant property(const KsString& name);
  virtual bool hasProperty(const KsString& name);
  // Registers the class's typed properties ("opacity" for every item) once per process.
  virtual void registerProperties();

  int sequenceNumber() const { return m_sequenceNumber; }

  // Tree.
  KsGraphicsScene* scene() const { return m_scene; }
  KsGraphicsItem* parentItem() const { return m_parent; }
  KsGraphicsItem* topLevelItem() const;
  // In stacking order once sorted (ensureChildrenSorted), in insertion order before.
  const std::vector<KsGraphicsItem*>& children() const { return m_children.get(); }
  int depth() const;
  bool isAncestorOf(const KsGraphicsItem* item) const;
  KsGraphicsItem* commonAncestor(const KsGraphicsItem* item) const;
  // Nothing for the current parent or the item itself; a descendant is refused (it would make a cycle).
  void setParentItem(KsGraphicsItem* parent);

  // Geometry.
  KsRectF rect() const { return m_rect; }
  void setRect(const KsRectF& rect);
  KsPointF pos() const { return m_pos; }
  void setPos(const KsPointF& pos);
  void setPos(double x, double y) { setPos(KsPointF(x, y)); }
  double x() const { return m_pos.x; }
  double y() const { return m_pos.y; }
  void setX(double x);
  void setY(double y);
  // Position (x, y) and rectangle (0, 0, width, height), reported as one geometry change.
  void setGeometry(double x, double y, double width, double height);
  void setGeometry(const KsRectF& geometry) { setGeometry(geometry.x, geometry.y, geometry.width, geometry.height); }
  void setWidth(double width);
  void setHeight(double height);
  void resize(double width, double height);
  double width() const { return boundingRect().width; }
  double height() const { return boundingRect().height; }
  KsSizeF size() const { return boundingRect().size(); }
  // The bounding rectangle in parent coordinates.
  KsRectF geometry() const { return boundingRect().translated(m_pos); }
  // The children's rectangles (with theirs) in this item's coordinates; hidden children count.
  KsRectF childrenBoundingRect() const;
  KsRectF sceneBoundingRect() const;
  const KsTransform& sceneTransform() const;
  KsPointF mapToScene(const KsPointF& point) const;
  KsRectF mapToScene(const KsRectF& rect) const;
  KsRectF mapToParent(const KsRectF& rect) const { return rect.translated(m_pos); }
  KsPointF mapFromScene(const KsPointF& point) const;
  KsPointF mapFromScene(const KsPoint& point) const { return mapFromScene(KsPointF(point.x, point.y)); }

  // Appearance and state.
  bool isVisible() const { return (m_state & kVisible) != 0; }
  void setVisible(bool visible);
  void show() { setVisible(true); }
  void hide() { setVisible(false); }
  // The item and every item up to the ancestor (with null, up to the root) are visible.
  bool isVisibleTo(const KsGraphicsItem* ancestor) const;
  bool isEnabled() const { return (m_state & kEnabled) != 0; }
  // The event handler is switched with the item.
  void setEnabled(bool enabled);
  double opacity() const { return m_opacity; }
  void setOpacity(double opacity);
  double zValue() const { return m_z; }
  void setZValue(double z);
  unsigned flags() const { return m_flags; }
  bool hasFlag(Flag flag) const { return (m_flags & flag) != 0; }
  void setFlag(Flag flag, bool on = true);
  // Buttons in the mouse events' encoding: 1 left, 2 right, 4 middle.
  int acceptedMouseButtons() const { return static_cast<int>((m_state >> kButtonsShift) & kButtonsMask); }
  void setAcceptedMouseButton(int buttons, bool on);
  // Only an item that accepts drops (and is visible and enabled) can be a drop target.
  bool acceptsDrops() const { return (m_state & kAcceptsDrops) != 0; }
  void setAcceptDrops(bool on);
  // A copy is kept; null clears.
  void setClipRegion(const KsRegion* region);
  const KsRegion* clipRegion() const { return m_clipRegion; }
  // The item takes the handler over; the previous one is deleted.
  void setEventHandler(KsItemEventHandler* handler);
  KsItemEventHandler* eventHandler() const { return m_eventHandler; }
  // The item's anchor set, made on first request and deleted with the item.
  KsAnchors* anchors();
  // Null until anchors() has made the set.
  KsAnchors* existingAnchors() const { return m_anchors; }
  // Deletes the anchor set; the item stays where it is.
  void clearAnchors();
  const KsString& objectName() const { return m_objectName; }
  void setObjectName(const KsString& name) { m_objectName = name; }
  void setToolTip(const KsString& text) { m_toolTip = text; }
  void setAccessibleName(const KsString& text) { m_accessibleName = text; }
  void setAccessibleDescription(const KsString& text) { m_accessibleDescription = text; }
  void setWhatsThis(const KsString& text) { m_whatsThis = text; }

  // Focus; the scene keeps the focus item.
  int focusPolicy() const { return m_focusPolicy; }
  void setFocusPolicy(int policy) { m_focusPolicy = static_cast<unsigned char>(policy); }
  bool hasFocus() const;
  void setFocus();
  KsGraphicsItem* focusProxy() const { return m_focusProxy; }
  // Refused for the current proxy, the item itself, an item of another scene and a proxy loop.
  void setFocusProxy(KsGraphicsItem* item);

  // Repaints the rectangle (item coordinates) or, with a null one, the whole item with its
  // children. Nothing outside a scene.
  void update(const KsRectF& rect = KsRectF());
  // Invalidates the area the item covers now, once per change, before its geometry changes.
  void prepareGeometryChange();

  // Stacking among siblings; children re-sort lazily before ordered walks.
  int siblingIndex() const { return m_siblingIndex; }
  void ensureChildrenSorted();

  // Animations attached to the item (the item neither owns nor runs them).
  const std::vector<KsAbstractAnimation*>& animations() const { return m_animations.get(); }
  // Stops every attached animation and detaches it.
  void stopAnimations();

  bool isBeingDestroyed() const { return (m_state & kBeingDestroyed) != 0; }

 private:
  friend class KsAbstractAnimation;
  friend class KsGraphicsScene;
  friend class KsItemChangeListener;

  // State word bits.
  static constexpr unsigned kAcceptsDrops = 1u << 13;
  static constexpr unsigned kUpdateQueued = 1u << 14;
  static constexpr unsigned kOldAreaInvalidated = 1u << 15;
  static constexpr unsigned kFullyDirty = 1u << 16;
  static constexpr unsigned kBeingDestroyed = 1u << 17;
  static constexpr unsigned kVisible = 1u << 18;
  static constexpr unsigned kEnabled = 1u << 19;
  static constexpr unsigned kChildrenRectStale = 1u << 21;
  static constexpr unsigned kSceneTransformStale = 1u << 22;
  static constexpr unsigned kChildrenUnsorted = 1u << 24;
  static constexpr unsigned kGeometryChanging = 1u << 25;
  static constexpr unsigned kButtonsShift = 26;
  static constexpr unsigned kButtonsMask = 0x1F;

  void addChild(KsGraphicsItem* child);
  void removeChild(KsGraphicsItem* child);
  void markChildrenRectStale();
  void markSceneTransformStale();
  void markDepthStale();
  // Tells the listeners whose mask has the bit; a listener that leaves meanwhile is skipped.
  void notifyListeners(int mask, const KsVariant& newValue, const KsVariant& oldValue);
  void addChangeListener(KsItemChangeListener* listener);
  void removeChangeListener(KsItemChangeListener* listener);
  void attachAnimation(KsAbstractAnimation* animation);
  void detachAnimation(KsAbstractAnimation* animation);
  // Starts a geometry change unless one runs; true when this call started it.
  bool beginGeometryChange();
  void endGeometryChange(bool started, const KsRectF& oldGeometry);
  // The area the whole item paints, in scene coordinates.
  KsRectF sceneAreaWithChildren() const;

  unsigned m_flags = 0;
  mutable unsigned m_state = kVisible | kEnabled | kChildrenRectStale | kSceneTransformStale;
  int m_sequenceNumber;
  KsRectF m_rect;
  mutable KsRectF m_childrenRect;
  KsRectF m_clipRect;
  KsRegion* m_clipRegion = nullptr;  // owned
  KsPointF m_pos;
  KsTransform m_localTransform;
  mutable KsTransform m_sceneTransform;
  mutable int m_depth = -1;
  int m_siblingIndex = -1;
  double m_z = 0.0;
  KsString m_objectName;
  KsItemEventHandler* m_eventHandler = nullptr;  // owned
  KsSharedHolder<std::vector<KsItemChangeListener*>> m_listeners;
  KsAnchors* m_anchors = nullptr;  // owned
  unsigned char m_focusPolicy = 0;
  KsGraphicsItem* m_focusProxy = nullptr;
  std::vector<KsGraphicsItem*> m_focusProxyUsers;
  double m_opacity = 1.0;
  KsString m_toolTip;
  KsString m_accessibleName;
  KsString m_accessibleDescription;
  KsString m_whatsThis;
  KsSharedHolder<std::vector<KsAbstractAnimation*>> m_animations;
  KsGraphicsScene* m_scene = nullptr;
  KsGraphicsItem* m_parent = nullptr;
  KsSharedHolder<std::vector<KsGraphicsItem*>> m_children;  // owned
  KsDynamicProperties m_properties;
};

KS_REGISTER_CLASS(KsGraphicsItem)
