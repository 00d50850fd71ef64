#pragma once
// The scroll bar's handler: a wheel steps the bar (turned up: backward), and a press on the track
// beyond or before the thumb steps it forward or backward.

#include "scene/KsWidgetEventHandler.h"

class KsScrollBarEventHandler : public KsWidgetEventHandler {
 public:
  static const ClassRecord* staticClassRecord();

  KsScrollBarEventHandler() = default;
  const ClassRecord* classRecord() const override;

  void mouseDownEvent(KsMouseEvent* event) override;
  void mouseWheelEvent(KsMouseEvent* event) override;
};

KS_REGISTER_CLASS(KsScrollBarEventHandler)
