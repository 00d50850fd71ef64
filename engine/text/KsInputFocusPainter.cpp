/*
 * Draws the blinking caret for the one item that holds input focus. The blink timer's tick
 * repaints the focus item and sets the tick marker to the interval. drawCaret spends that marker:
 * it draws or skips the caret by phase, then flips the phase. Paints that come before the next
 * tick see a marker of 0 and draw nothing, so only one paint per tick counts. setFocusItem resets
 * both fields, so that paint draws.
 */
#include "text/KsInputFocusPainter.h"

#include "core/KsSingleton.h"
#include "paint/KsPainter.h"
#include "scene/KsGraphicsItem.h"

const ClassRecord* KsInputFocusPainter::staticClassRecord() {
  // One per process: no factory makes another.
  static const ClassRecord* record = new ClassRecord("KsInputFocusPainter", ksTypeId("IFPR"), nullptr,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsInputFocusPainter));
  return record;
}

KsInputFocusPainter* KsInputFocusPainter::instance() { return KsSingleton<KsInputFocusPainter>::instance(); }

KsInputFocusPainter* KsInputFocusPainter::existing() { return KsSingleton<KsInputFocusPainter>::existing(); }

KsInputFocusPainter::KsInputFocusPainter() { m_timer.timeout.connect(this, &KsInputFocusPainter::tick); }

const ClassRecord* KsInputFocusPainter::classRecord() const { return staticClassRecord(); }

bool KsInputFocusPainter::drawCaret(KsPainter* painter, KsGraphicsItem* item, const KsPointF& top,
                                    const KsPointF& bottom, const KsColor& color) {
  if (item == nullptr) return true;
  KsGraphicsItem* focus = focusItem();
  // With no tick pending the paint leaves phase and marker alone. Extra repaints between ticks
  // therefore never advance the blink.
  if (focus == nullptr || (item != focus && item->parentItem() != focus) || m_tickMarker != kBlinkIntervalMs) {
    return true;
  }
  // The marker is spent even when nothing is drawn (phase true, focus lost, or no painter).
  // Example: right after setFocusItem the first paint draws and sets the phase to true, and the
  // paint after the next tick leaves the caret out.
  if (!m_phase && focus->hasFocus() && painter != nullptr) painter->drawLine(top.toPoint(), bottom.toPoint(), color);
  m_tickMarker = 0;
  m_phase = !m_phase;
  return true;
}

void KsInputFocusPainter::tick() {
  KsGraphicsItem* focus = focusItem();
  if (focus == nullptr) {
    // The guarded pointer reads null once the item is destroyed, so the timer stops instead of
    // ticking for nothing.
    stopBlinking();
    return;
  }
  // An item that has lost focus is not repainted and the marker is left as it was. A paint only
  // draws again after a tick made while it has focus.
  if (!focus->hasFocus()) return;
  focus->update();
  m_tickMarker = kBlinkIntervalMs;
}

KsGraphicsItem* KsInputFocusPainter::focusItem() const { return m_focusItem.as<KsGraphicsItem>(); }

void KsInputFocusPainter::setFocusItem(KsGraphicsItem* item) {
  m_focusItem = KsGuardedPtr(item);
  // The caret of a newly focused item shows at its next paint.
  m_phase = false;
  // The marker equal to the interval lets the very next paint through without waiting for a tick.
  m_tickMarker = kBlinkIntervalMs;
}

void KsInputFocusPainter::startBlinking() { m_timer.start(kBlinkIntervalMs); }

void KsInputFocusPainter::stopBlinking() { m_timer.stop(); }
