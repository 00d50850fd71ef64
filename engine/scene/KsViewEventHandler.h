#pragma once
// A view's event handler: a callback per event class is tried before the handler's own
// handleEvent. Owned by its view.

#include "scene/KsEventCallbacks.h"
#include "scene/KsEventHandler.h"

class KsGraphicsView;

class KsViewEventHandler : public KsEventHandler {
 public:
  using Callback = KsEventCallbacks<KsGraphicsView>::Callback;

  static const ClassRecord* staticClassRecord();

  KsViewEventHandler() = default;
  const ClassRecord* classRecord() const override;

  // Replaces the class's callback.
  void registerCallback(const ClassRecord* eventClass, Callback callback) {
    m_callbacks.set(eventClass, std::move(callback));
  }
  // The class's callback, then, unless it accepted the event, handleEvent.
  void handle(KsEvent* event);

  KsGraphicsView* view() const { return m_view; }
  // Set by the view that takes the handler.
  void setView(KsGraphicsView* view) { m_view = view; }

 private:
  KsGraphicsView* m_view = nullptr;
  KsEventCallbacks<KsGraphicsView> m_callbacks;
};

KS_REGISTER_CLASS(KsViewEventHandler)
