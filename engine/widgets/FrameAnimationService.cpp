/*
 * Counts down each scheduled frame item's wait on one shared timer. schedule records a wait, and
 * restarts the timer only when that wait is shorter than the current interval or the timer is
 * idle. Each tick subtracts the interval from every positive wait and calls nextFrame on items
 * that reach zero, which schedule themselves again. recomputeInterval then sets the timer to the
 * shortest positive wait or stops it. tick walks a snapshot of the shared map, while calls it
 * makes edit the live one.
 */
#include "widgets/FrameAnimationService.h"

#include <climits>

#include "widgets/KsGraphicsFrameItem.h"

FrameAnimationService::FrameAnimationService() { m_timer.timeout.connect(this, &FrameAnimationService::tick); }

void FrameAnimationService::schedule(KsGraphicsFrameItem* item, int delayMs) {
  if (delayMs < 1) {
    remove(item);
    return;
  }
  m_remaining.edit()[item] = delayMs;
  // A longer wait needs no restart; it is counted down by the shorter interval. For example, with
  // an interval of 100, a new wait of 300 keeps 100.
  if (delayMs < m_interval || m_interval == 0) recomputeInterval();
}

void FrameAnimationService::remove(KsGraphicsFrameItem* item) {
  if (m_remaining->count(item) != 0) m_remaining.edit().erase(item);
}

int FrameAnimationService::remaining(const KsGraphicsFrameItem* item) const {
  const auto found = m_remaining->find(const_cast<KsGraphicsFrameItem*>(item));
  return found != m_remaining->end() ? found->second : 0;
}

void FrameAnimationService::tick() {
  const int elapsed = m_interval;
  // Items scheduled or removed by a next frame change the live map, never this copy.
  const auto waiting = m_remaining;
  for (const auto& entry : *waiting) {
    KsGraphicsFrameItem* item = entry.first;
    const auto live = m_remaining->find(item);
    // Skips items removed by an earlier nextFrame in this tick, and items already at zero.
    if (live == m_remaining->end() || live->second <= 0) continue;
    // With waits of 100 and 250 and an interval of 100, the first reaches 0 and shows its next
    // frame, while the second is left at 150.
    const int left = live->second - elapsed;
    m_remaining.edit()[item] = left;
    if (left <= 0) item->nextFrame();
  }
  recomputeInterval();
}

void FrameAnimationService::recomputeInterval() {
  int shortest = INT_MAX;
  for (const auto& entry : *m_remaining) {
    if (entry.second > 0 && entry.second < shortest) shortest = entry.second;
  }
  // Nothing waits: the timer rests instead of ticking at the longest interval it has.
  if (shortest == INT_MAX) {
    m_interval = 0;
    m_timer.stop();
    return;
  }
  // Restarting only when the interval changes keeps the running timer's phase.
  if (shortest == m_interval) return;
  m_interval = shortest;
  m_timer.start(shortest);
}
