#pragma once
// Events routed as signals: one signal per event class, each slot called with the item and the
// event. A dispatch looks only at the event's own class, never its bases. Used on the
// user-interface thread.

#include <map>
#include <memory>

#include "core/ClassRegistry.h"
#include "core/KsRttiObject.h"
#include "core/KsSharedHolder.h"
#include "core/KsSignal.h"

class KsEvent;
class KsGraphicsItem;

class KsEventSignalDispatch : public KsRttiObject {
 public:
  using EventSignal = KsSignal<KsGraphicsItem*, KsEvent*>;

  static const ClassRecord* staticClassRecord();

  KsEventSignalDispatch() = default;
  const ClassRecord* classRecord() const override;

  template <typename Receiver>
  void connect(const ClassRecord* eventClass, Receiver* receiver, void (Receiver::*member)(KsGraphicsItem*, KsEvent*)) {
    signalFor(eventClass).connect(receiver, member);
  }
  // False when no signal is kept for the event's class; else the event's accepted flag after the
  // emission.
  bool dispatch(KsGraphicsItem* item, KsEvent* event);
  // Null when nothing was ever connected for the class.
  EventSignal* signal(const ClassRecord* eventClass) const;

 private:
  EventSignal& signalFor(const ClassRecord* eventClass);

  KsSharedHolder<std::map<const ClassRecord*, std::shared_ptr<EventSignal>>> m_signals;
};

KS_REGISTER_CLASS(KsEventSignalDispatch)
