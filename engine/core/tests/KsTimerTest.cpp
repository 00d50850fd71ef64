/*
 * Tests KsTimer on the Windows message loop: ticks are delivered by pumping messages, a service
 * window exists only while some timer runs, timer ids increase, and a SetTimer failure forced
 * through winport leaves a timer inactive without disturbing the others. TickCounter counts
 * timeouts and can run an action inside one, which lets a test delete the timer from its own
 * timeout.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "core/KsTimer.h"
#include "core/KsTimerServiceWindow.h"
#include "support/MessagePump.h"
#include "user/MessageQueue.h"
#include "user/Window.h"

namespace {

class TickCounter : public KsTrackable {
 public:
  void onTimeout() {
    ++ticks;
    if (action) action();
  }
  int ticks = 0;
  std::function<void()> action;
};

HWND ServiceWindow() {
  const KsTimerServiceWindow* service = KsTimerServiceWindow::existing();
  // Null when no service object exists, which the tests read as there being no window.
  return service != nullptr ? service->window() : nullptr;
}

class KsTimerTest : public testing::Test {
 protected:
  // Lifts the forced SetTimer failure even when a test stops midway, so later tests get real
  // timers.
  void TearDown() override { winport::FailSetTimerForTesting(false); }
};

}  // namespace

// Load only slows a timer down: ten ticks take at least ten intervals (less a millisecond of
// rounding each), however long they take.
TEST_F(KsTimerTest, SixteenMillisecondTimerTicksRepeatedlyOnTheMessageLoopNeverFasterThanItsInterval) {
  KsTimer timer;
  TickCounter counter;
  timer.timeout.connect(&counter, &TickCounter::onTimeout);
  const auto start = std::chrono::steady_clock::now();
  timer.start(16);
  ASSERT_TRUE(engine_testing::PumpMessagesUntil([&] { return counter.ticks >= 10; }, 20000));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  timer.stop();
  // Ten intervals of 16 ms, allowing a millisecond of rounding each: 10 * 15 = 150 ms is the least
  // elapsed time accepted.
  EXPECT_GE(elapsed, std::chrono::milliseconds(10 * 15));
}

TEST_F(KsTimerTest, ServiceWindowLivesOnlyWhileTimersRun) {
  EXPECT_EQ(ServiceWindow(), nullptr);
  KsTimer first;
  KsTimer second;
  first.start(50);
  const HWND window = ServiceWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindow(window));
  second.start(60);
  // A second timer reuses the window, and only stopping the last running timer destroys it.
  EXPECT_EQ(ServiceWindow(), window);
  first.stop();
  EXPECT_EQ(ServiceWindow(), window);
  second.stop();
  EXPECT_EQ(ServiceWindow(), nullptr);
  EXPECT_FALSE(IsWindow(window));
  first.start(50);
  EXPECT_NE(ServiceWindow(), nullptr) << "made anew";
  first.stop();
}

TEST_F(KsTimerTest, RestartWithTheSameIntervalKeepsTheIdAndAnotherIntervalGetsANewOne) {
  KsTimer timer;
  EXPECT_FALSE(timer.isActive());
  EXPECT_EQ(timer.timerId(), -1);
  timer.start(100);
  const int id = timer.timerId();
  EXPECT_GT(id, 0);
  // Restarting with an unchanged interval keeps the id, a new interval replaces it with a fresh
  // one, and interval() reads -1 once the timer is stopped.
  timer.start(100);
  EXPECT_EQ(timer.timerId(), id);
  timer.start(200);
  EXPECT_NE(timer.timerId(), id);
  EXPECT_EQ(timer.interval(), 200);
  timer.stop();
  EXPECT_EQ(timer.interval(), -1);
  EXPECT_FALSE(timer.isActive());
}

TEST_F(KsTimerTest, IdsGrowAndAreNotReusedBeforeTheCounterPassesThem) {
  KsTimer a;
  KsTimer b;
  a.start(100);
  b.start(100);
  const int first = a.timerId();
  EXPECT_EQ(b.timerId(), first + 1);
  a.stop();
  a.start(100);
  // The freed id is not handed out again: b already holds first + 1, so the restart gets first +
  // 2.
  EXPECT_EQ(a.timerId(), first + 2);
  a.stop();
  b.stop();
}

TEST_F(KsTimerTest, RefusedTimersAreInactiveAndDoNotDisturbEachOther) {
  KsTimer running;
  running.start(100);
  winport::FailSetTimerForTesting(true);
  KsTimer refusedA;
  KsTimer refusedB;
  refusedA.start(16);
  refusedB.start(16);
  winport::FailSetTimerForTesting(false);
  EXPECT_FALSE(refusedA.isActive());
  EXPECT_FALSE(refusedB.isActive());
  refusedA.stop();  // must not kill anything of the running timer's
  EXPECT_TRUE(running.isActive());
  EXPECT_NE(ServiceWindow(), nullptr);
  running.stop();
  EXPECT_EQ(ServiceWindow(), nullptr);
}

TEST_F(KsTimerTest, RefusedFirstTimerLeavesNoWindowBehind) {
  winport::FailSetTimerForTesting(true);
  KsTimer timer;
  timer.start(16);
  EXPECT_FALSE(timer.isActive());
  // When the only timer is refused, no service window is left afterwards.
  EXPECT_EQ(ServiceWindow(), nullptr);
}

TEST_F(KsTimerTest, TimerDeletedInItsOwnTimeoutStopsCleanly) {
  auto* timer = new KsTimer();
  TickCounter counter;
  counter.action = [&] {
    // Deleting the timer inside its own timeout has to stop it and, since it was the only timer,
    // remove the service window too.
    delete timer;
    timer = nullptr;
  };
  timer->timeout.connect(&counter, &TickCounter::onTimeout);
  timer->start(16);
  ASSERT_TRUE(engine_testing::PumpMessagesUntil([&] { return counter.ticks > 0; }, 20000));
  EXPECT_EQ(timer, nullptr);
  EXPECT_EQ(ServiceWindow(), nullptr);

  // Five ticks of a second timer give the deleted one as many chances to tick again.
  KsTimer witness;
  TickCounter witnessed;
  witness.timeout.connect(&witnessed, &TickCounter::onTimeout);
  witness.start(16);
  ASSERT_TRUE(engine_testing::PumpMessagesUntil([&] { return witnessed.ticks >= 5; }, 20000));
  EXPECT_EQ(counter.ticks, 1);
}
