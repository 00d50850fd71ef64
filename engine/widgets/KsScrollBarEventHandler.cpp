/*
 * Gives KsScrollBar its own mouse handling. mouseDownEvent compares where the press lands with the
 * thumb's extent and steps the bar by its step, then hands the event to the base widget handler.
 * mouseWheelEvent steps the bar and accepts the event.
 */
#include "widgets/KsScrollBarEventHandler.h"

#include "scene/KsMouseEvents.h"
#include "widgets/KsPushButton.h"
#include "widgets/KsScrollBar.h"

namespace {

KsRttiObject* CreateHandler() { return new KsScrollBarEventHandler(); }

}  // namespace

const ClassRecord* KsScrollBarEventHandler::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsScrollBarEventHandler", ksTypeId("SBEH"), &CreateHandler,
                      KsWidgetEventHandler::staticClassRecord(), sizeof(KsScrollBarEventHandler));
  return record;
}

const ClassRecord* KsScrollBarEventHandler::classRecord() const { return staticClassRecord(); }

void KsScrollBarEventHandler::mouseDownEvent(KsMouseEvent* event) {
  if (auto* bar = ksCast<KsScrollBar>(item())) {
    const KsPushButton* thumb = bar->thumb();
    const bool vertical = bar->orientation() == KsScrollBar::Vertical;
    // Both the press position and the thumb's edges are in the bar's coordinates, along its
    // orientation. With the thumb spanning 40 to 90, a press at 120 steps forward and a press at
    // 10 steps backward.
    const double at = vertical ? event->itemPos().y : event->itemPos().x;
    const double start = vertical ? thumb->y() : thumb->x();
    const double end = start + (vertical ? thumb->height() : thumb->width());
    // A press on the thumb itself matches neither branch; it is left to the base handler.
    if (at > end) {
      bar->stepForward(bar->step());
    } else if (at < start) {
      bar->stepBackward(bar->step());
    }
  }
  KsWidgetEventHandler::mouseDownEvent(event);
}

void KsScrollBarEventHandler::mouseWheelEvent(KsMouseEvent* event) {
  auto* bar = ksCast<KsScrollBar>(item());
  const auto* wheel = ksCast<KsMouseWheelEvent>(event);
  // Returns without calling the base handler, and without accepting, when the item is not a bar or
  // the event is not a wheel event.
  if (bar == nullptr || wheel == nullptr) return;
  if (wheel->isUp()) {
    bar->stepBackward(bar->step());
  } else {
    bar->stepForward(bar->step());
  }
  event->accept();
}
