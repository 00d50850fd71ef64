#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "vpbase/WakeFlag.h"

namespace {

using base::WakeFlag;
using Clock = std::chrono::steady_clock;

// Waits for the flag, looking again after an early return, until the deadline.
bool WaitUntilSet(WakeFlag& flag, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    if (flag.WaitAndClear(deadline)) return true;
  }
  return false;
}

TEST(WakeFlagTest, ASetBeforeTheWaitIsKeptAndTakenOnce) {
  WakeFlag flag;
  flag.Set();
  flag.Set();
  EXPECT_TRUE(flag.WaitAndClear(Clock::now() + std::chrono::seconds(20)));
  const auto deadline = Clock::now() + std::chrono::milliseconds(30);
  EXPECT_FALSE(WaitUntilSet(flag, deadline));
  EXPECT_GE(Clock::now(), deadline);
}

// Two threads hand a turn back and forth, often finding the other asleep; a wake-up lost between a
// waiter's last look and its sleep would leave both waiting until the deadline.
TEST(WakeFlagTest, HandOffsBetweenTwoThreadsLoseNoWakeUp) {
  constexpr int kRounds = 20000;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  WakeFlag to_far, to_near;
  std::atomic<int> far_rounds { 0 };
  std::thread far([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (!WaitUntilSet(to_far, deadline)) return;
      ++far_rounds;
      to_near.Set();
    }
  });
  int near_rounds = 0;
  for (int i = 0; i < kRounds; ++i) {
    to_far.Set();
    if (!WaitUntilSet(to_near, deadline)) break;
    ++near_rounds;
  }
  to_far.Set();  // a far thread still waiting ends its wait
  far.join();
  EXPECT_EQ(near_rounds, kRounds);
  EXPECT_EQ(far_rounds.load(), kRounds);
}

}  // namespace
