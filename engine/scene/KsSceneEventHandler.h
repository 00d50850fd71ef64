#pragma once
// A scene's event handler: a callback per event class is tried before the handler's own
// handleEvent. Owned by its scene.

#include "scene/KsEventCallbacks.h"
#include "scene/KsEventHandler.h"

class KsGraphicsScene;

class KsSceneEventHandler : public KsEventHandler {
 public:
  using Callback = KsEventCallbacks<KsGraphicsScene>::Callback;

  static const ClassRecord* staticClassRecord();

  KsSceneEventHandler() = default;
  const ClassRecord* classRecord() const override;

  // Replaces the class's callback.
  void registerCallback(const ClassRecord* eventClass, Callback callback) {
    m_callbacks.set(eventClass, std::move(callback));
  }
  // The class's callback, then, unless it accepted the event, handleEvent.
  void handle(KsEvent* event);

  KsGraphicsScene* scene() const { return m_scene; }
  // Set by the scene that takes the handler.
  void setScene(KsGraphicsScene* scene) { m_scene = scene; }

 private:
  KsGraphicsScene* m_scene = nullptr;
  KsEventCallbacks<KsGraphicsScene> m_callbacks;
};

KS_REGISTER_CLASS(KsSceneEventHandler)
