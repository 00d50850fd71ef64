#pragma once
// The process-wide caret painter. Edit texts hand it their caret line when they paint; it draws the
// line only for its focus item (or a child of it) while that item has focus, and only on every
// other tick of its blink timer: each tick repaints the focus item and allows one caret paint,
// which alternately draws the caret and leaves it out, so repaints between ticks never draw it.
// Made on first use and destroyed at exit. Lives on the user-interface thread.

#include "core/ClassRegistry.h"
#include "core/KsGuardedPtr.h"
#include "core/KsRttiObject.h"
#include "core/KsTimer.h"
#include "core/KsTrackable.h"
#include "paint/KsColor.h"
#include "scene/KsGeometry.h"

class KsGraphicsItem;
class KsPainter;

class KsInputFocusPainter : public KsRttiObject, public KsTrackable {
 public:
  static constexpr int kBlinkIntervalMs = 600;

  static const ClassRecord* staticClassRecord();
  // Null once the process has destroyed it at exit.
  static KsInputFocusPainter* instance();
  // The painter when it exists; never makes one.
  static KsInputFocusPainter* existing();

  KsInputFocusPainter();
  const ClassRecord* classRecord() const override;

  // Draws the caret from top to bottom (rounded to whole pixels) when the rules above allow; true.
  bool drawCaret(KsPainter* painter, KsGraphicsItem* item, const KsPointF& top, const KsPointF& bottom,
                 const KsColor& color);
  // The blink timer's tick: repaints a focus item that has focus and allows the next caret paint.
  // A focus item that is gone stops the timer.
  void tick();

  // Null until set, and once the item is destroyed.
  KsGraphicsItem* focusItem() const;
  // Also starts a blink cycle: the next caret paint draws.
  void setFocusItem(KsGraphicsItem* item);
  // The blink timer, every 600 ms.
  void startBlinking();
  void stopBlinking();
  bool isBlinking() const { return m_timer.isActive(); }
  const KsTimer& timer() const { return m_timer; }

  // Whether the next allowed caret paint leaves the caret out.
  bool phase() const { return m_phase; }
  // 600 after a tick, 0 once a caret paint has used it.
  int tickMarker() const { return m_tickMarker; }

 private:
  KsGuardedPtr m_focusItem;
  KsTimer m_timer;
  bool m_phase = false;
  int m_tickMarker = kBlinkIntervalMs;
};

KS_REGISTER_CLASS(KsInputFocusPainter)
