/*
 * Tests KsSingleton: existing() is null until the first instance() call creates the object, later
 * calls return that same object, and eight threads racing on the first access all end up with one.
 * A separate probe process checks that exiting with engine objects still alive prints only "ready"
 * and returns status 0.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/KsSingleton.h"
#include "support/ProbeRun.h"

TEST(KsSingleton, EngineObjectsOutlivingTheServicesAtExitEndCleanly) {
  // Runs as its own process so that the teardown at exit can be judged from its output and exit
  // status.
  const engine_testing::ProbeResult result = engine_testing::RunProbe("engine_exit_probe", {});
  EXPECT_EQ(result.lines, std::vector<std::string> {"ready"});
  EXPECT_EQ(result.exitStatus, 0);
}

namespace {

struct Counted {
  Counted() { ++made; }
  static inline int made = 0;
};

}  // namespace

TEST(KsSingleton, MadeOnceOnFirstUse) {
  EXPECT_EQ(KsSingleton<Counted>::existing(), nullptr);
  Counted* first = KsSingleton<Counted>::instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(KsSingleton<Counted>::instance(), first);
  EXPECT_EQ(KsSingleton<Counted>::existing(), first);
  EXPECT_EQ(Counted::made, 1);
}

namespace {

struct Raced {
  Raced() { made.fetch_add(1); }
  ~Raced() { destroyed.fetch_add(1); }
  static inline std::atomic<int> made {0};
  static inline std::atomic<int> destroyed {0};
};

}  // namespace

TEST(KsSingleton, ThreadsRacingForTheFirstAccessShareOneObjectAndLosersDropTheirs) {
  constexpr int kThreads = 8;
  std::atomic<bool> go {false};
  std::vector<Raced*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[static_cast<std::size_t>(i)] = KsSingleton<Raced>::instance();
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  for (Raced* pointer : seen) EXPECT_EQ(pointer, KsSingleton<Raced>::existing());
  // Threads that lose the race may build their own Raced, but each such object has to be
  // destroyed, which leaves made minus destroyed at exactly 1.
  EXPECT_EQ(Raced::made.load() - Raced::destroyed.load(), 1) << "every losing object was destroyed";
}
