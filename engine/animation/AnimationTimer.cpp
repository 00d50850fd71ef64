/*
 * Keeps every running animation moving from one animation timer. Registered animations wait in a
 * list until the start-stop timer ticks; that tick moves them into the running list and starts the
 * elapsed clock, or, finding none, stops the animation timer and invalidates the clock. Each
 * animation tick advances every running animation by the real time since the previous tick. The
 * loop index is a member, so unregistering during the loop keeps the loop on track.
 */
#include "animation/AnimationTimer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "animation/KsAbstractAnimation.h"
#include "animation/KsTickCount.h"

namespace {

// The lowest 64-bit value marks the clock as not started.
constexpr std::int64_t kInvalidClock = INT64_MIN;

// Removes only the first occurrence of item; false when it is absent.
template <typename T>
bool Erase(std::vector<T*>& list, T* item) {
  const auto found = std::find(list.begin(), list.end(), item);
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

}  // namespace

bool AnimationTimer::ElapsedClock::isValid() const { return m_start != kInvalidClock; }

void AnimationTimer::ElapsedClock::start() { m_start = tickCount64(); }

void AnimationTimer::ElapsedClock::invalidate() { m_start = kInvalidClock; }

std::int64_t AnimationTimer::ElapsedClock::elapsed() const { return tickCount64() - m_start; }

AnimationTimer::AnimationTimer() {
  m_clock.invalidate();
  m_animationTimer.timeout.connect(this, &AnimationTimer::animationTick);
  m_startStopTimer.timeout.connect(this, &AnimationTimer::startStopTick);
  // The first start-stop tick finds nothing to run and stops both again.
  m_animationTimer.start(0);
  m_startStopTimer.start(0);
}

AnimationTimer::~AnimationTimer() {
  // Animations that outlive the timer stop counting as registered, so their own unregistering
  // skips the lists.
  for (KsAbstractAnimation* animation : m_running) animation->m_registeredWithTimer = false;
  for (KsAbstractAnimation* animation : m_waiting) animation->m_registeredWithTimer = false;
}

void AnimationTimer::registerAnimation(KsAbstractAnimation* animation, bool topLevel) {
  if (!animation->m_isGroup) {
    if (animation->m_isPauseAnimation) {
      m_runningPauseAnimations.push_back(animation);
    } else {
      ++m_runningLeafAnimations;
    }
  }
  // Leaf and pause animations are counted even when not top-level; only top-level ones are
  // scheduled.
  if (!topLevel) return;
  animation->m_registeredWithTimer = true;
  m_waiting.push_back(animation);
  // An active start-stop timer already has a tick pending that will take this one in.
  if (!m_startStopTimer.isActive()) m_startStopTimer.start(kTickInterval);
}

void AnimationTimer::unregisterAnimation(KsAbstractAnimation* animation) {
  if (!animation->m_isGroup) {
    if (animation->m_isPauseAnimation) {
      Erase(m_runningPauseAnimations, animation);
    } else {
      --m_runningLeafAnimations;
    }
  }
  if (!animation->m_registeredWithTimer) return;
  const auto found = std::find(m_running.begin(), m_running.end(), animation);
  if (found != m_running.end()) {
    const int index = static_cast<int>(found - m_running.begin());
    m_running.erase(found);
    // A removed entry at or before the one being advanced steps the index back, so the increment
    // lands on the next entry: with [A, B, C] and B removed at index 1, the index becomes 0 and
    // the loop goes on with C.
    if (index <= m_currentIndex) --m_currentIndex;
    // An empty running list lets the next start-stop tick stop the animation timer.
    if (m_running.empty() && !m_startStopTimer.isActive()) m_startStopTimer.start(kTickInterval);
  } else {
    Erase(m_waiting, animation);
  }
  animation->m_registeredWithTimer = false;
}

void AnimationTimer::ensureTimerUpdate() {
  if (m_pauseTimerActive) updateAnimations();
}

void AnimationTimer::startStopTick() {
  m_startStopTimer.stop();
  m_running.insert(m_running.end(), m_waiting.begin(), m_waiting.end());
  m_waiting.clear();
  if (!m_running.empty()) {
    restartAnimationTimer();
    // The clock is started only when it is invalid, so time already measured is kept; m_lastTick
    // is reset with it so the first delta counts from the start.
    if (!m_clock.isValid()) {
      m_lastTick = 0;
      m_clock.start();
    }
    return;
  }
  m_animationTimer.stop();
  m_pauseTimerActive = false;
  m_clock.invalidate();
}

void AnimationTimer::animationTick() {
  updateAnimations();
  restartAnimationTimer();
}

void AnimationTimer::updateAnimations() {
  if (!m_clock.isValid()) return;
  const std::int64_t elapsed = m_clock.elapsed();
  // Example: elapsed 1050 and a last tick at 1016 give a delta of 34 ms; in slow mode 34 / 5
  // rounds to 7.
  std::int64_t delta = m_consistentTiming && !m_pauseTimerActive ? kTickInterval : elapsed - m_lastTick;
  if (m_slowMode) delta = m_slowdownFactor > 0 ? static_cast<std::int64_t>(std::floor(delta / m_slowdownFactor + 0.5)) : 0;
  m_lastTick = elapsed;
  // m_lastTick has already moved, so returning on a zero delta loses no time.
  if (delta == 0) return;
  const int step = static_cast<int>(std::min<std::int64_t>(delta, INT_MAX));
  for (m_currentIndex = 0; m_currentIndex < static_cast<int>(m_running.size()); ++m_currentIndex) {
    KsAbstractAnimation* animation = m_running[static_cast<std::size_t>(m_currentIndex)];
    const int time = animation->direction() == KsAbstractAnimation::Forward ? animation->currentTime() + step
                                                                             : animation->currentTime() - step;
    animation->setCurrentTime(time);
  }
  m_currentIndex = 0;
}

void AnimationTimer::restartAnimationTimer() {
  // With only pause animations running, one wait until the nearest of them ends replaces the 16 ms
  // ticks.
  if (m_runningLeafAnimations == 0 && !m_runningPauseAnimations.empty()) {
    m_animationTimer.start(closestPauseAnimationTime());
    m_pauseTimerActive = true;
  } else if (!m_animationTimer.isActive() || m_pauseTimerActive) {
    m_animationTimer.start(kTickInterval);
    m_pauseTimerActive = false;
  }
}

int AnimationTimer::closestPauseAnimationTime() const {
  // INT_MAX when no pause animation runs; a forward one of 500 ms at 120 has 380 left, a backward
  // one has its current time left.
  int closest = INT_MAX;
  for (const KsAbstractAnimation* animation : m_runningPauseAnimations) {
    const int left = animation->direction() == KsAbstractAnimation::Forward
                         ? animation->duration() - animation->currentTime()
                         : animation->currentTime();
    closest = std::min(closest, left);
  }
  return closest;
}
