#pragma once
// The view handler of every window: it turns the window's mouse input into hover tracking (a stack
// of entered items, outermost first, each told when the mouse enters and leaves it) and click
// focus, moves the focus with Tab, paints, and clears hover and focus when the window is resized.
// It watches the view's scene so that items leaving it leave its lists too.

#include <vector>

#include "core/KsTrackable.h"
#include "scene/KsSceneListener.h"
#include "scene/KsViewEventHandler.h"

class KsCharEvent;
class KsGraphicsItem;
class KsHoverEvent;
class KsKeyEvent;
class KsMouseEvent;
class KsPaintEvent;
class KsResizeEvent;
class KsUpdateHoverEvent;

class KsDefaultViewEventHandler : public KsViewEventHandler, public KsTrackable, public KsSceneListener {
 public:
  static const ClassRecord* staticClassRecord();

  KsDefaultViewEventHandler() = default;
  const ClassRecord* classRecord() const override;
  // Stops watching the scene.
  ~KsDefaultViewEventHandler() override;
  // Nothing for an accepted event.
  void handleEvent(KsEvent* event) override;

  // The typed operations, in the engine's slot order.
  virtual void mouseDownEvent(KsMouseEvent* event);
  virtual void mouseUpEvent(KsMouseEvent* event);
  virtual void mouseWheelEvent(KsMouseEvent* event);
  virtual void mouseMoveEvent(KsMouseEvent* event);
  virtual void keyDownEvent(KsKeyEvent* event);
  virtual void keyUpEvent(KsKeyEvent* event);
  virtual void charEvent(KsCharEvent* event);
  virtual void hoverEnterEvent(KsHoverEvent* event);
  virtual void hoverGainEvent(KsHoverEvent* event);
  virtual void hoverLeaveEvent(KsHoverEvent* event);
  virtual void resizeEvent(KsResizeEvent* event);
  virtual void paintEvent(KsPaintEvent* event);
  virtual void acceptEvent(KsEvent* event);
  virtual void updateHoverEvent(KsUpdateHoverEvent* event);

  // Items entered by the mouse, outermost first.
  const std::vector<KsGraphicsItem*>& hoverStack() const { return m_hoverStack; }

  // As a scene listener: items about to leave the scene leave the lists, and a hovered one is told
  // that the mouse left it (unless it is being destroyed).
  void detached(KsGraphicsScene* scene) override;
  void sceneChanged(int kind, KsGraphicsScene* scene, KsGraphicsItem* item) override;

 private:
  KsGraphicsScene* scene() const;
  // Follows the view to its current scene.
  void watchScene();
  // The items under the mouse event's point, topmost first, fetched once per event.
  const std::vector<KsGraphicsItem*>& itemsUnderMouse(KsMouseEvent* event);
  void updateHover(KsMouseEvent* event);
  void clickFocus(KsMouseEvent* event);
  // Pops entries until the top is the item (every entry for null), each leaving.
  void leaveDownTo(KsGraphicsItem* keep);
  void sendHoverLeave(KsGraphicsItem* item);
  void sendHoverEnter(KsGraphicsItem* item);

  KsGraphicsScene* m_watchedScene = nullptr;
  std::vector<KsGraphicsItem*> m_underMouse;
  bool m_underMouseValid = false;
  std::vector<KsGraphicsItem*> m_hoverStack;
};

KS_REGISTER_CLASS(KsDefaultViewEventHandler)
