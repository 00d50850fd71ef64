#pragma once
// Runs the frames of the animated images of every frame item on one timer: each scheduled item
// waits for its frame's delay, and the timer ticks at the shortest wait left. Made on first use and
// destroyed at exit. Lives on the user-interface thread.

#include <map>

#include "core/KsSharedHolder.h"
#include "core/KsSingleton.h"
#include "core/KsTimer.h"
#include "core/KsTrackable.h"

class KsGraphicsFrameItem;

class FrameAnimationService : public KsTrackable {
 public:
  // Null once the process has destroyed it at exit.
  static FrameAnimationService* instance() { return KsSingleton<FrameAnimationService>::instance(); }
  static FrameAnimationService* existing() { return KsSingleton<FrameAnimationService>::existing(); }

  FrameAnimationService();

  // The item's next frame is due after the delay; a delay below 1 ms takes the item out.
  void schedule(KsGraphicsFrameItem* item, int delayMs);
  void remove(KsGraphicsFrameItem* item);
  // The timer's tick: every waiting item is a tick interval nearer its frame; those that reach it
  // show their next frame (which schedules them again).
  void tick();

  // Milliseconds between ticks; 0 while nothing waits.
  int interval() const { return m_interval; }
  // What is left of the item's wait; 0 when it is not scheduled.
  int remaining(const KsGraphicsFrameItem* item) const;
  const KsTimer& timer() const { return m_timer; }

 private:
  void recomputeInterval();

  int m_interval = 0;
  KsSharedHolder<std::map<KsGraphicsFrameItem*, int>> m_remaining;
  KsTimer m_timer;
};
