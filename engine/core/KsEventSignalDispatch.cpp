/*
 * Maps each event class record to a signal kept by shared_ptr. signalFor makes a signal on the
 * first connect for a class; signal and dispatch only look one up, so dispatching an unconnected
 * class creates nothing.
 */
#include "core/KsEventSignalDispatch.h"

#include "scene/KsEvent.h"

namespace {

KsRttiObject* CreateDispatch() { return new KsEventSignalDispatch(); }

}  // namespace

const ClassRecord* KsEventSignalDispatch::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsEventSignalDispatch", ksTypeId("ESDH"), &CreateDispatch, KsRttiObject::staticClassRecord(),
                      sizeof(KsEventSignalDispatch));
  return record;
}

const ClassRecord* KsEventSignalDispatch::classRecord() const { return staticClassRecord(); }

KsEventSignalDispatch::EventSignal* KsEventSignalDispatch::signal(const ClassRecord* eventClass) const {
  const auto found = m_signals->find(eventClass);
  return found != m_signals->end() ? found->second.get() : nullptr;
}

KsEventSignalDispatch::EventSignal& KsEventSignalDispatch::signalFor(const ClassRecord* eventClass) {
  if (EventSignal* existing = signal(eventClass)) return *existing;
  auto made = std::make_shared<EventSignal>();
  // Kept by shared_ptr so dispatch can hold the signal alive after the map that owned it is gone.
  m_signals.edit().emplace(eventClass, made);
  return *made;
}

bool KsEventSignalDispatch::dispatch(KsGraphicsItem* item, KsEvent* event) {
  if (event == nullptr) return false;
  // Held for the emission: a slot may delete this dispatch together with its widget.
  const std::shared_ptr<EventSignal> held = [&] {
    // An exact lookup: an event of a subclass finds nothing connected for its base class.
    const auto found = m_signals->find(event->eventClass());
    return found != m_signals->end() ? found->second : nullptr;
  }();
  if (held == nullptr) return false;
  held->emit(item, event);
  // The caller's event outlives the emission, so slots can accept it and the result reports that.
  return event->isAccepted();
}
