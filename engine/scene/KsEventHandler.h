#pragma once
// The base of every event handler. A handler is attached to a view, a scene or an item, which owns
// it; what it does with an event it has no callback for is its handleEvent.

#include "core/ClassRegistry.h"
#include "core/KsRttiObject.h"

class KsEvent;

class KsEventHandler : public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();

  KsEventHandler() = default;
  const ClassRecord* classRecord() const override;
  // Empty here.
  virtual void handleEvent(KsEvent* event);
};

KS_REGISTER_CLASS(KsEventHandler)
