#pragma once
// Carries an event from a view to the scene and to items. The view's handler sees it first, then the
// scene's; then the event's own receiver rule names an item, and the event is offered to that
// item's handler and up through its parents (or, for downward events, into its children, topmost
// first) until a handler accepts it. A handler may destroy its item: delivery then stops there.
// Sends are synchronous and may nest. Used on the user-interface thread.

class KsEvent;
class KsGraphicsItem;
class KsGraphicsScene;
class KsGraphicsView;
class KsSceneEvent;

class KsEventDispatcher {
 public:
  static KsEventDispatcher* instance();

  // Nothing without a scene. True when the event ended up accepted.
  bool sendEvent(KsGraphicsScene* scene, KsEvent* event);
  // The view's handler first, then (mapped to the view) the scene.
  bool sendToView(KsGraphicsView* view, KsEvent* event);
  // Straight to the item (and on from it as usual), past the scene's handler and receiver rule.
  bool deliverTo(KsGraphicsItem* item, KsEvent* event);

 private:
  void offerUpward(KsGraphicsItem* item, KsSceneEvent* event);
  void offerDownward(KsGraphicsItem* item, KsSceneEvent* event);
  // Gives the event to the item's own handler when the item may take it at this depth; false when
  // the item was destroyed meanwhile.
  bool offer(KsGraphicsItem* item, KsSceneEvent* event, int depth, int travellingMode);
  void announceAccepted(KsGraphicsItem* item, KsSceneEvent* event);
};
