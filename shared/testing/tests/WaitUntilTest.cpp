/*
 * Exercises WaitUntil's three outcomes: a condition met by another thread, a deadline reached, and
 * the pump run between checks.
 */
#include "testing/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using std::chrono::milliseconds;

TEST(WaitUntil, ReturnsOnceTheConditionHolds) {
  std::atomic<bool> ready { false };
  std::thread setter([&] {
    std::this_thread::sleep_for(milliseconds(30));
    ready = true;
  });
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return ready.load(); }));
  setter.join();
}

TEST(WaitUntil, GivesUpAtTheDeadline) {
  int checks = 0;
  const auto start = std::chrono::steady_clock::now();
  // ++checks < 0 never holds, so the wait must time out after checking more than once.
  EXPECT_FALSE(ks_testing::WaitUntil([&] { return ++checks < 0; }, milliseconds(100)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));
  EXPECT_GT(checks, 1);
}

TEST(WaitUntil, RunsThePumpBetweenChecks) {
  int pumped = 0;
  ks_testing::SetWaitPump([&] { ++pumped; });
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return pumped >= 3; }));
  ks_testing::SetWaitPump(nullptr);
  // Exactly 3: the predicate is checked before each pump, so the fourth check returns true before
  // a fourth pump runs.
  EXPECT_EQ(pumped, 3);
}

}  // namespace
