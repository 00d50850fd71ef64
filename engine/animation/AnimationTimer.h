#pragma once
// The one timer behind every animation: while anything runs it ticks every 16 ms, measures the real
// time elapsed since the last tick on the 64-bit tick count, and advances every running animation
// by it, so late ticks never slow an animation down. Animations that start are gathered by a
// start-stop timer and join at its next tick; when none is left it stops the animation timer.
// Lives on the user-interface thread.

#include <cstdint>
#include <vector>

#include "core/KsObject.h"
#include "core/KsSingleton.h"
#include "core/KsTimer.h"
#include "core/KsTrackable.h"

class KsAbstractAnimation;

class AnimationTimer : public KsObject, public KsTrackable {
 public:
  static constexpr int kTickInterval = 16;

  static AnimationTimer* instance() { return KsSingleton<AnimationTimer>::instance(); }
  static AnimationTimer* existing() { return KsSingleton<AnimationTimer>::existing(); }

  AnimationTimer();
  ~AnimationTimer() override;

  void registerAnimation(KsAbstractAnimation* animation, bool topLevel);
  void unregisterAnimation(KsAbstractAnimation* animation);
  // Catches up at once while the timer waits for a pause animation.
  void ensureTimerUpdate();

  // The two timers' ticks.
  void startStopTick();
  void animationTick();

  const KsTimer& animationTimer() const { return m_animationTimer; }
  const KsTimer& startStopTimer() const { return m_startStopTimer; }
  int runningCount() const { return static_cast<int>(m_running.size()); }
  int waitingCount() const { return static_cast<int>(m_waiting.size()); }

 private:
  // Milliseconds on the tick count since start(); invalid until started.
  class ElapsedClock {
   public:
    bool isValid() const;
    void start();
    void invalidate();
    std::int64_t elapsed() const;

   private:
    std::int64_t m_start;
  };

  void updateAnimations();
  void restartAnimationTimer();
  int closestPauseAnimationTime() const;

  KsTimer m_animationTimer;
  KsTimer m_startStopTimer;
  ElapsedClock m_clock;
  std::int64_t m_lastTick = 0;
  int m_currentIndex = 0;  // the animation being advanced; kept here so unregistering mid-loop is safe
  std::vector<KsAbstractAnimation*> m_running;
  std::vector<KsAbstractAnimation*> m_waiting;
  int m_runningLeafAnimations = 0;
  std::vector<KsAbstractAnimation*> m_runningPauseAnimations;
  // Present for the sake of their paths; nothing in the engine turns them on.
  bool m_consistentTiming = false;
  bool m_slowMode = false;
  double m_slowdownFactor = 5.0;
  bool m_pauseTimerActive = false;
};
