/*
 * Tests KsAbstractAnimation timing without waiting: a fake tick source returns g_now, and tests
 * call the shared timer's startStopTick and animationTick by hand. start() leaves an animation
 * waiting; the next start-stop tick sets it running, and each animation tick moves it by the time
 * elapsed since that start-stop tick, clamped to its total. Recorder keeps the times and state
 * changes it receives, and its hooks let a test act inside those callbacks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "animation/AnimationTimer.h"
#include "animation/KsAbstractAnimation.h"
#include "animation/KsTickCount.h"
#include "core/KsDeferredWorkService.h"
#include "core/KsGuardedPtr.h"
#include "kernel/Time.h"
#include "user/MessageQueue.h"

namespace {

ULONGLONG g_now = 0;
ULONGLONG FakeNow() { return g_now; }
KsTickSource::TickCount64 FindFakeNow() { return &FakeNow; }
// The first entry finds the 64-bit count, here FakeNow; while it finds one, the 32-bit count is
// not read.
const KsTickSource kFakeClock {&FindFakeNow, &GetTickCount};

class Recorder : public KsAbstractAnimation {
 public:
  explicit Recorder(int duration) { setDuration(duration); }

  std::vector<int> times;
  std::vector<std::pair<State, State>> states;
  std::function<void()> onUpdate;
  std::function<void()> onState;

 protected:
  void updateCurrentTime(int time) override {
    times.push_back(time);
    if (onUpdate) onUpdate();
  }
  void updateState(State newState, State oldState) override {
    states.emplace_back(newState, oldState);
    if (onState) onState();
  }
};

AnimationTimer* Timer() { return AnimationTimer::instance(); }

// Drives the shared timer by hand on the fake clock.
void StartStopTickAt(ULONGLONG now) {
  g_now = now;
  Timer()->startStopTick();
}

void AnimationTickAt(ULONGLONG now) {
  g_now = now;
  Timer()->animationTick();
}

class KsAbstractAnimationTest : public testing::Test {
 protected:
  void SetUp() override {
    ksSetTickSource(&kFakeClock);
    g_now = 1000000;
    Timer()->startStopTick();  // settles the construction-time start of both timers
  }
  // Null removes the fake source, so later tests read the system count.
  void TearDown() override { ksSetTickSource(nullptr); }
};

}  // namespace

// The tick at 262 is past the 250 ms duration, so the time is clamped to 250 and the animation
// stops on that tick; a tick at 300 then adds no update.
TEST_F(KsAbstractAnimationTest, ReachesTheEndOnTheFirstTickAtOrAfterItsDurationWhateverTheJitter) {
  Recorder animation(250);
  const ULONGLONG t = g_now;
  animation.start();
  EXPECT_EQ(animation.times, std::vector<int> {0}) << "the first value is applied at once";
  StartStopTickAt(t);
  for (const ULONGLONG offset : {17, 33, 61, 100, 170, 240}) {
    AnimationTickAt(t + offset);
    EXPECT_EQ(animation.times.back(), static_cast<int>(offset));
    EXPECT_EQ(animation.state(), KsAbstractAnimation::Running);
  }
  AnimationTickAt(t + 262);
  EXPECT_EQ(animation.times.back(), 250);
  EXPECT_EQ(animation.state(), KsAbstractAnimation::Stopped);
  AnimationTickAt(t + 300);
  EXPECT_EQ(animation.times.back(), 250) << "a stopped animation is not advanced";
}

struct TimeCase {
  int duration;
  int loops;
  KsAbstractAnimation::Direction direction;
  int time;
  int expectedLoop;
  int expectedLoopTime;
  int expectedTotal;
};

// Duration 100, 3 loops: 150 is loop 1 at 50, 200 starts loop 2 at 0, and 999 clamps to 300, the
// end of loop 2. Backward, a boundary belongs to the earlier loop: 100 is loop 0 at 100. With -1
// loops nothing clamps (1234 is loop 12 at 34); a zero duration keeps every time at 0.
TEST_F(KsAbstractAnimationTest, TotalTimeBecomesALoopAndATimeWithinIt) {
  const auto F = KsAbstractAnimation::Forward;
  const auto B = KsAbstractAnimation::Backward;
  const TimeCase cases[] = {
      {100, 3, F, 0, 0, 0, 0},        {100, 3, F, 150, 1, 50, 150},   {100, 3, F, 200, 2, 0, 200},
      {100, 3, F, 300, 2, 100, 300},  {100, 3, F, 999, 2, 100, 300},  {100, 3, F, -5, 0, 0, 0},
      {100, 3, B, 200, 1, 100, 200},  {100, 3, B, 150, 1, 50, 150},   {100, 3, B, 100, 0, 100, 100},
      {100, 3, B, 1, 0, 1, 1},        {100, -1, F, 1234, 12, 34, 1234}, {0, 1, F, 50, 0, 0, 0},
  };
  for (const TimeCase& c : cases) {
    Recorder animation(c.duration);
    animation.setLoopCount(c.loops);
    animation.setDirection(c.direction);
    animation.setCurrentTime(c.time);
    const std::string label = std::to_string(c.duration) + "x" + std::to_string(c.loops) + " at " + std::to_string(c.time);
    EXPECT_EQ(animation.currentLoop(), c.expectedLoop) << label;
    EXPECT_EQ(animation.currentLoopTime(), c.expectedLoopTime) << label;
    EXPECT_EQ(animation.currentTime(), c.expectedTotal) << label;
  }
}

// The tick at 310 clamps to 300, the end of loop 2, which stops it.
TEST_F(KsAbstractAnimationTest, LoopsRunOneAfterAnother) {
  Recorder animation(100);
  animation.setLoopCount(3);
  const ULONGLONG t = g_now;
  animation.start();
  StartStopTickAt(t);
  AnimationTickAt(t + 150);
  EXPECT_EQ(animation.currentLoop(), 1);
  EXPECT_EQ(animation.times.back(), 50);
  AnimationTickAt(t + 310);
  EXPECT_EQ(animation.currentLoop(), 2);
  EXPECT_EQ(animation.times.back(), 100);
  EXPECT_EQ(animation.state(), KsAbstractAnimation::Stopped);
}

// Backward, start sets the total to 200, so the first value is 100; ticks count down: 50 ms leaves
// 150 (loop 1 at 50), 150 ms leaves 50 (loop 0), and 210 clamps to 0 and stops.
TEST_F(KsAbstractAnimationTest, BackwardRunsFromTheEndToZero) {
  Recorder animation(100);
  animation.setLoopCount(2);
  animation.setDirection(KsAbstractAnimation::Backward);
  const ULONGLONG t = g_now;
  animation.start();
  EXPECT_EQ(animation.currentTime(), 200);
  EXPECT_EQ(animation.times, std::vector<int> {100});
  StartStopTickAt(t);
  AnimationTickAt(t + 50);
  EXPECT_EQ(animation.currentLoop(), 1);
  EXPECT_EQ(animation.times.back(), 50);
  AnimationTickAt(t + 150);
  EXPECT_EQ(animation.currentLoop(), 0);
  EXPECT_EQ(animation.times.back(), 50);
  AnimationTickAt(t + 210);
  EXPECT_EQ(animation.times.back(), 0);
  EXPECT_EQ(animation.state(), KsAbstractAnimation::Stopped);
}

// Pausing unregisters it, so the start-stop tick at 116 stops the animation timer. After resume,
// time is measured from the next start-stop tick: 100 plus the 50 ms from 600 to 650 gives 150.
TEST_F(KsAbstractAnimationTest, PauseHoldsTheTimeAndResumeGoesOnFromIt) {
  Recorder animation(1000);
  const ULONGLONG t = g_now;
  animation.start();
  StartStopTickAt(t);
  AnimationTickAt(t + 100);
  animation.pause();
  EXPECT_EQ(animation.state(), KsAbstractAnimation::Paused);
  EXPECT_FALSE(animation.isRegisteredWithTimer());
  StartStopTickAt(t + 116);
  EXPECT_FALSE(Timer()->animationTimer().isActive()) << "nothing runs while it is paused";
  AnimationTickAt(t + 500);
  EXPECT_EQ(animation.currentTime(), 100);

  animation.resume();
  EXPECT_EQ(animation.currentTime(), 100) << "resuming does not rewind";
  StartStopTickAt(t + 600);
  AnimationTickAt(t + 650);
  EXPECT_EQ(animation.currentTime(), 150);
  EXPECT_EQ(animation.states.front(), std::make_pair(KsAbstractAnimation::Running, KsAbstractAnimation::Stopped));
  EXPECT_EQ(animation.states[1], std::make_pair(KsAbstractAnimation::Paused, KsAbstractAnimation::Running));
  EXPECT_EQ(animation.states[2], std::make_pair(KsAbstractAnimation::Running, KsAbstractAnimation::Paused));
  animation.stop();
}

// A stop during an animation tick leaves the start-stop timer armed; its next tick stops both
// timers once nothing runs.
TEST_F(KsAbstractAnimationTest, SharedTimerRunsOnlyWhileAnAnimationRuns) {
  Recorder animation(50);
  const ULONGLONG t = g_now;
  animation.start();
  EXPECT_TRUE(Timer()->startStopTimer().isActive());
  StartStopTickAt(t);
  EXPECT_TRUE(Timer()->animationTimer().isActive());
  EXPECT_EQ(Timer()->runningCount(), 1);
  AnimationTickAt(t + 60);
  EXPECT_EQ(animation.state(), KsAbstractAnimation::Stopped);
  EXPECT_EQ(Timer()->runningCount(), 0);
  EXPECT_TRUE(Timer()->startStopTimer().isActive()) << "the start-stop tick settles the stop";
  StartStopTickAt(t + 76);
  EXPECT_FALSE(Timer()->animationTimer().isActive());
  EXPECT_FALSE(Timer()->startStopTimer().isActive());
}

// A loop count of 0 makes start do nothing: no state change is reported and nothing waits.
TEST_F(KsAbstractAnimationTest, LoopCountZeroNeverStarts) {
  Recorder animation(100);
  animation.setLoopCount(0);
  animation.start();
  EXPECT_EQ(animation.state(), KsAbstractAnimation::Stopped);
  EXPECT_TRUE(animation.states.empty());
  EXPECT_EQ(Timer()->waitingCount(), 0);
}

// Stopping first from inside second's update must not make the same tick skip or repeat third;
// stopping third from there must keep it from moving, which relies on second being updated before
// third.
TEST_F(KsAbstractAnimationTest, StoppingAnEarlierAnimationMidTickSkipsAndRepeatsNothing) {
  Recorder first(1000);
  Recorder second(1000);
  Recorder third(1000);
  const ULONGLONG t = g_now;
  first.start();
  second.start();
  third.start();
  StartStopTickAt(t);
  second.onUpdate = [&] { first.stop(); };
  const std::size_t secondBefore = second.times.size();
  const std::size_t thirdBefore = third.times.size();
  AnimationTickAt(t + 20);
  EXPECT_EQ(second.times.size(), secondBefore + 1);
  EXPECT_EQ(third.times.size(), thirdBefore + 1) << "the one after the stopped animation still moves, once";
  EXPECT_EQ(third.currentTime(), 20);
  second.onUpdate = nullptr;

  third.onUpdate = [&] { third.onUpdate = nullptr; };
  second.onUpdate = [&] { third.stop(); };
  AnimationTickAt(t + 40);
  EXPECT_EQ(third.currentTime(), 20) << "a later animation stopped mid-tick is not advanced";
  // With first and third already stopped, this leaves nothing running for later tests.
  second.stop();
}

// The state change inside start() deletes the animation; the zero waiting count shows the
// destructor removed its registration, so start() must not touch it afterwards.
TEST_F(KsAbstractAnimationTest, AnimationDeletedByItsOwnStateChangeIsNotTouchedAgain) {
  auto* animation = new Recorder(100);
  const KsGuardedPtr alive(animation);
  animation->onState = [animation] { delete animation; };
  animation->start();
  EXPECT_EQ(alive.get(), nullptr);
  EXPECT_EQ(Timer()->waitingCount(), 0) << "its destructor unregistered it";
}

// Stopping at 40 ms, past 30, schedules the deletion rather than doing it inside the tick;
// flushing the deferred work service carries it out.
TEST_F(KsAbstractAnimationTest, FireAndForgetAnimationDeletesItselfLater) {
  auto* animation = new Recorder(30);
  const KsGuardedPtr alive(animation);
  const ULONGLONG t = g_now;
  animation->start(KsAbstractAnimation::DeleteWhenStopped);
  StartStopTickAt(t);
  AnimationTickAt(t + 40);
  EXPECT_NE(alive.get(), nullptr) << "not inside its own tick";
  KsDeferredWorkService::instance()->flush();
  EXPECT_EQ(alive.get(), nullptr);
}

// Dispatches real messages for up to 3 s, notes when the animation first reports Stopped, and
// leaves once the animation timer is idle too; more than five updates show it moved in steps, not
// one jump.
TEST(KsAbstractAnimationRealClock, AnimationRunsToItsEndOnTheMessageLoopAndTheTimerStops) {
  Recorder animation(250);
  const ULONGLONG start = GetTickCount64();
  animation.start();
  MSG message {};
  ULONGLONG finished = 0;
  while (GetTickCount64() - start < 3000) {
    if (finished == 0 && animation.state() == KsAbstractAnimation::Stopped) finished = GetTickCount64();
    if (finished != 0 && !Timer()->animationTimer().isActive()) break;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    } else {
      Sleep(1);
    }
  }
  ASSERT_NE(finished, 0u);
  EXPECT_GE(finished - start, 240u);
  EXPECT_LE(finished - start, 1500u);
  EXPECT_EQ(animation.times.back(), 250);
  EXPECT_GT(animation.times.size(), 5u) << "many ticks in between";
  EXPECT_FALSE(Timer()->animationTimer().isActive());
}
