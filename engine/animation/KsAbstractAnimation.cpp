/*
 * Runs the animation state machine. Start, pause, resume and stop all go through setState, which
 * registers with or unregisters from the shared AnimationTimer and then calls updateState. The
 * timer moves the total time through setCurrentTime. That call splits the total into a loop and a
 * time within the loop, passes the loop time to updateCurrentTime, and stops the animation once it
 * reaches its end in the current direction.
 */
#include "animation/KsAbstractAnimation.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "animation/AnimationTimer.h"
#include "core/KsDeferredWorkService.h"
#include "core/KsWatcherRegistry.h"
#include "scene/KsGraphicsItem.h"

const ClassRecord* KsAbstractAnimation::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsAbstractAnimation", ksTypeId("AANN"), nullptr,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsAbstractAnimation));
  return record;
}

KsAbstractAnimation::KsAbstractAnimation(KsObject* parent) : KsObject(parent) {}

KsAbstractAnimation::~KsAbstractAnimation() {
  detachFromTarget();
  if (m_state != Running) return;
  // Only a timer that already exists is told.
  if (AnimationTimer* timer = AnimationTimer::existing()) timer->unregisterAnimation(this);
}

const ClassRecord* KsAbstractAnimation::classRecord() const { return staticClassRecord(); }

void KsAbstractAnimation::setDirection(Direction direction) {
  if (direction == m_direction) return;
  m_direction = direction;
  updateDirection(direction);
}

int KsAbstractAnimation::totalDuration() const {
  if (m_duration <= 0) return m_duration;
  if (m_loopCount < 0) return -1;
  // Long durations times many loops stay within the int the time is kept in.
  const std::int64_t total = static_cast<std::int64_t>(m_duration) * m_loopCount;
  return static_cast<int>(std::min<std::int64_t>(total, INT_MAX));
}

void KsAbstractAnimation::start(int policy) {
  if (m_state == Running) return;
  // A second start while running returns above and keeps the earlier policy.
  m_deleteWhenStopped = policy == DeleteWhenStopped;
  setState(Running);
}

void KsAbstractAnimation::pause() {
  if (m_state == Running) setState(Paused);
}

void KsAbstractAnimation::resume() {
  if (m_state == Paused) setState(Running);
}

void KsAbstractAnimation::setCurrentTime(int milliseconds) {
  const int total = totalDuration();
  milliseconds = std::max(milliseconds, 0);
  // With endless loops (-1) only the clamp at 0 applies.
  if (total != -1) milliseconds = std::min(milliseconds, total);
  m_totalCurrentTime = milliseconds;

  // Example, 400 ms and 3 loops, forward: 900 gives loop 2 at 100; 1200 gives loop 3, which equals
  // the count, so it is shown as loop 2 at 400.
  m_currentLoop = m_duration > 0 ? milliseconds / m_duration : 0;
  if (m_currentLoop == m_loopCount) {
    m_currentLoopTime = std::max(m_duration, 0);
    m_currentLoop = std::max(m_loopCount - 1, 0);
  } else if (m_direction == Backward) {
    // Backward, an exact loop boundary counts as the end of the earlier loop: 800 gives (799 %
    // 400) + 1 = 400 and loop 1.
    m_currentLoopTime = m_duration > 0 ? (milliseconds - 1) % m_duration + 1 : milliseconds;
    if (m_currentLoopTime == m_duration) --m_currentLoop;
  } else {
    m_currentLoopTime = m_duration > 0 ? milliseconds % m_duration : milliseconds;
  }

  updateCurrentTime(m_currentLoopTime);

  // A zero duration stops right after its first update. An endless forward animation never reaches
  // its total of -1, so it runs until stopped.
  if ((m_direction == Forward && m_totalCurrentTime == totalDuration()) ||
      (m_direction == Backward && m_totalCurrentTime == 0)) {
    stop();
  }
}

void KsAbstractAnimation::setState(State newState) {
  // A loop count of 0 keeps the animation stopped.
  if (newState == m_state || m_loopCount == 0) return;
  const State oldState = m_state;
  if (oldState == Stopped) {
    // Leaving Stopped resets the time: 0 forward; backward, the total duration, or one duration
    // when the loops are endless.
    const int start = m_direction == Forward ? 0 : (m_loopCount == -1 ? m_duration : totalDuration());
    m_totalCurrentTime = start;
    m_currentLoopTime = start;
  }
  m_state = newState;
  // updateState may delete this animation; from then on only the watch may be read.
  const KsScopedWatch self(this);

  AnimationTimer* timer = AnimationTimer::instance();
  if (timer != nullptr) {
    if (oldState == Running) {
      // Before a registered animation leaves on pausing, the timer catches up, which applies the
      // elapsed time when it is waiting on a pause animation.
      if (newState == Paused && m_registeredWithTimer) timer->ensureTimerUpdate();
      timer->unregisterAnimation(this);
    } else if (newState == Running) {
      timer->registerAnimation(this, true);
    }
  }

  updateState(newState, oldState);
  // If updateState changed the state again, the steps below are skipped.
  if (self.get() == nullptr || m_state != newState) return;

  if (newState == Stopped && m_deleteWhenStopped) {
    deleteLater(this);
  } else if (newState == Running && oldState == Stopped) {
    if (timer != nullptr) timer->ensureTimerUpdate();
    // Writing the start time at once gives the first value before the timer's first tick.
    setCurrentTime(m_totalCurrentTime);
  }
}

void KsAbstractAnimation::updateState(State, State) {}

void KsAbstractAnimation::updateDirection(Direction) {}

void KsAbstractAnimation::setTargetItem(KsGraphicsItem* item) {
  if (item == m_targetItem) return;
  detachFromTarget();
  // m_targetItem is not set here, only through attachedTo.
  if (item != nullptr) item->attachAnimation(this);
}

void KsAbstractAnimation::detachFromTarget() {
  KsGraphicsItem* item = m_targetItem;
  if (item == nullptr) return;
  item->detachAnimation(this);
  m_targetItem = nullptr;
}

void KsAbstractAnimation::attachedTo(KsGraphicsItem* item) { m_targetItem = item; }

void KsAbstractAnimation::detachedFrom(KsGraphicsItem*) {}
