#pragma once
// The callbacks of a scene or view handler: one per event class (the exact class, not its bases),
// each called with the handler's owner and the event.

#include <functional>
#include <map>

#include "core/KsGuardedPtr.h"
#include "core/KsSharedHolder.h"
#include "scene/KsEvent.h"

template <typename Owner>
class KsEventCallbacks {
 public:
  using Callback = std::function<void(Owner* owner, KsEvent* event)>;

  // Replaces the class's callback.
  void set(const ClassRecord* eventClass, Callback callback) { m_callbacks.edit()[eventClass] = std::move(callback); }

  // Runs the event class's callback, if any. True when handling must end there: the event was
  // accepted, or the callback destroyed the handler.
  bool run(KsRttiObject* handler, Owner* owner, KsEvent* event) const {
    const auto found = m_callbacks->find(event->eventClass());
    if (found == m_callbacks->end()) return false;
    const Callback callback = found->second;
    const KsGuardedPtr alive(handler);
    callback(owner, event);
    return alive.get() == nullptr || event->isAccepted();
  }

 private:
  KsSharedHolder<std::map<const ClassRecord*, Callback>> m_callbacks;
};
