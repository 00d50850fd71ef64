/*
 * Installs a tick source whose 64-bit count is g_now, starting at 1000000; the destructor removes
 * it.
 */
#include "support/FakeAnimationClock.h"

#include "animation/AnimationTimer.h"
#include "animation/KsTickCount.h"
#include "kernel/Time.h"

namespace animation_testing {

namespace {

ULONGLONG g_now = 0;
ULONGLONG Now() { return g_now; }
KsTickSource::TickCount64 FindNow() { return &Now; }
const KsTickSource kClock {&FindNow, &GetTickCount};

}  // namespace

FakeAnimationClock::FakeAnimationClock() {
  ksSetTickSource(&kClock);
  g_now = 1000000;
  AnimationTimer::instance()->startStopTick();  // settles the construction-time start of both timers
}

FakeAnimationClock::~FakeAnimationClock() { ksSetTickSource(nullptr); }

void FakeAnimationClock::advance(int milliseconds) {
  AnimationTimer* timer = AnimationTimer::instance();
  // Runs before the clock moves, so an animation started since the last step is counted from the
  // old time and gets the whole step.
  timer->startStopTick();
  g_now += static_cast<ULONGLONG>(milliseconds);
  timer->animationTick();
}

}  // namespace animation_testing
