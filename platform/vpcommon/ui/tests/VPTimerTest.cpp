/*
 * Runs vp_timer_start and vp_timer_stop against real thread timers. SetUp installs Pump as
 * WaitUntil's pump, so every wait dispatches this thread's messages and so drives OnTimer. Counter
 * records each tick and when it came; tickAndStop stops its own timer from inside the callback.
 * letTimePass measures time in ticks of a second, repeating timer rather than by sleeping, so the
 * timer under test has had several chances to fire wrongly. The cases cover one-shot, repeating,
 * self-stopping, stopped-before-firing and failing timers, and a VPCallback's call, copy and empty
 * behaviour.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "kernel/Time.h"
#include "testing/WaitUntil.h"
#include "user/User.h"
#include "vpcommon/ui/VPTimer.h"

using ks_testing::WaitUntil;

namespace {

void Pump() {
  MSG message {};
  // The cap of 1000 makes Pump return even when the queue refills as fast as it drains.
  for (int i = 0; i < 1000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&message);
}

class Counter {
 public:
  void tick() {
    ++count;
    last = GetTickCount();
  }
  void tickAndStop() {
    tick();
    vp_timer_stop(own);
  }

  int count = 0;
  DWORD last = 0;
  UINT_PTR own = 0;
};

class VPTimerTest : public testing::Test {
 protected:
  void SetUp() override { ks_testing::SetWaitPump(&Pump); }
  void TearDown() override { ks_testing::SetWaitPump(nullptr); }

  // Lets a repeating 10 ms timer tick `ticks` times, so that other timers had their chance meanwhile.
  bool letTimePass(int ticks) {
    Counter clock;
    const UINT_PTR id = vp_timer_start(10, vp::VPCallback<void()>(&clock, &Counter::tick), true);
    // The && skips the wait when the clock timer could not start.
    const bool passed = id != 0 && WaitUntil([&] { return clock.count >= ticks; });
    // This runs on failure too; stopping id 0 just returns false.
    vp_timer_stop(id);
    return passed;
  }
};

}  // namespace

TEST_F(VPTimerTest, AOneShotTimerCallsItsObjectOnceNoEarlierThanAsked) {
  Counter counter;
  const DWORD start = GetTickCount();
  const UINT_PTR id = vp_timer_start(30, vp::VPCallback<void()>(&counter, &Counter::tick), false);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntil([&] { return counter.count == 1; }));
  // DWORD subtraction is unsigned and wraps, so it also works across the tick counter's rollover.
  // For example, a start of 0xFFFFFFF0 and a last tick of 0x0000000E give 30.
  EXPECT_GE(counter.last - start, 30u);
  ASSERT_TRUE(letTimePass(8));
  EXPECT_EQ(counter.count, 1) << "once";
  // OnTimer erased the one-shot entry when it fired, so stop finds nothing.
  EXPECT_FALSE(vp_timer_stop(id)) << "it ended when it fired";
}

TEST_F(VPTimerTest, ARepeatingTimerRunsUntilStoppedEvenFromItsOwnCallback) {
  Counter counter;
  counter.own = vp_timer_start(10, vp::VPCallback<void()>(&counter, &Counter::tick), true);
  ASSERT_TRUE(WaitUntil([&] { return counter.count >= 3; }));
  EXPECT_TRUE(vp_timer_stop(counter.own));
  const int stoppedAt = counter.count;
  // Five clock ticks of 10 ms let a live 10 ms timer fire again if the stop had not taken hold.
  ASSERT_TRUE(letTimePass(5));
  EXPECT_EQ(counter.count, stoppedAt);

  Counter selfStopping;
  selfStopping.own = vp_timer_start(10, vp::VPCallback<void()>(&selfStopping, &Counter::tickAndStop), true);
  ASSERT_TRUE(WaitUntil([&] { return selfStopping.count == 1; }));
  ASSERT_TRUE(letTimePass(5));
  // tickAndStop calls vp_timer_stop inside OnTimer's call. That call runs after OnTimer has
  // released the lock, so it does not deadlock, and later firings find no entry.
  EXPECT_EQ(selfStopping.count, 1);
}

TEST_F(VPTimerTest, ATimerStoppedBeforeItFiresNeverCallsAndFailuresGiveZero) {
  Counter counter;
  const UINT_PTR id = vp_timer_start(20, vp::VPCallback<void()>(&counter, &Counter::tick), false);
  EXPECT_TRUE(vp_timer_stop(id));
  ASSERT_TRUE(letTimePass(5));
  EXPECT_EQ(counter.count, 0);

  EXPECT_EQ(vp_timer_start(10, vp::VPCallback<void()>(), false), 0u) << "nothing to call";
  // While this failure switch is set, SetTimer gives 0, so start records nothing and returns 0.
  winport::FailSetTimerForTesting(true);
  EXPECT_EQ(vp_timer_start(10, vp::VPCallback<void()>(&counter, &Counter::tick), true), 0u);
  winport::FailSetTimerForTesting(false);
  EXPECT_FALSE(vp_timer_stop(0));
}

TEST(VPCallback, CallsTheObjectsMemberWithTheArgumentsAndAnEmptyOneGivesADefault) {
  struct Adder {
    int add(int a, int b) { return base + a + b; }
    int base = 100;
  } adder;
  const vp::VPCallback<int(int, int)> callback(&adder, &Adder::add);
  const vp::VPCallback<int(int, int)> copy = callback;
  // 100 + 1 + 2 = 103, reached through a copy that calls the same object.
  EXPECT_EQ(copy(1, 2), 103);
  EXPECT_EQ(copy.object(), &adder);
  // An empty callback skips the call and returns int(), which is 0.
  EXPECT_EQ(vp::VPCallback<int(int, int)>()(1, 2), 0);
  EXPECT_TRUE(vp::VPCallback<int(int, int)>().isEmpty());
}
