/*
 * Builds the item event handler's class record and runs its per-class callbacks in connection
 * order, stopping at the first that accepts. It falls back to handleEvent otherwise.
 */
#include "scene/KsItemEventHandler.h"

#include "core/KsGuardedPtr.h"
#include "scene/KsEvent.h"

namespace {

KsRttiObject* CreateHandler() { return new KsItemEventHandler(); }

}  // namespace

const ClassRecord* KsItemEventHandler::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsItemEventHandler", ksTypeId("IEHR"), &CreateHandler,
                                                     KsEventHandler::staticClassRecord(), sizeof(KsItemEventHandler));
  return record;
}

const ClassRecord* KsItemEventHandler::classRecord() const { return staticClassRecord(); }

void KsItemEventHandler::connect(const ClassRecord* eventClass, Callback callback) {
  // operator[] makes the class's empty list on first connect, and connecting the same callback
  // twice runs it twice.
  m_callbacks.edit()[eventClass].push_back(std::move(callback));
}

void KsItemEventHandler::handle(KsEvent* event) {
  if (!isEnabled()) return;
  // Looked up by the event's exact class, so a callback connected for a base class does not run
  // for a derived event.
  const auto found = m_callbacks->find(event->eventClass());
  if (found != m_callbacks->end()) {
    // Copies: a callback may connect more, or destroy the item and with it this handler.
    const std::vector<Callback> callbacks = found->second;
    const KsGuardedPtr alive(this);
    for (const Callback& callback : callbacks) {
      callback(m_item, event);
      // Stops when a callback destroyed the handler or accepted the event, and in both cases
      // handleEvent is skipped.
      if (alive.get() == nullptr || event->isAccepted()) return;
    }
  }
  // Reached when the class has no callbacks or none of them accepted.
  handleEvent(event);
}
