// The home of a browser without own thread: a hidden window of the thread that made it, whose
// message loop runs the tasks other threads post.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "HomeThread.h"
#include "support/MessagePump.h"
#include "vpbase/Bind.h"

namespace {

using webpane_testing::PumpMessagesUntil;

TEST(HomeThread, TasksPostedFromAnotherThreadRunOnTheHomeThreadInPostingOrder) {
  // This is the home of the test thread itself; each test closes it at its end.
  const base::scoped_refptr<HomeThread> home = HomeThread::ThisThread();
  ASSERT_NE(home, nullptr);
  std::mutex lock;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  // get() blocks until the worker has queued all three tasks, and only then does this thread start
  // pumping.
  std::async(std::launch::async, [&] {
    EXPECT_FALSE(home->IsCurrent());
    for (int i = 0; i < 3; ++i) {
      // i is captured by value, so each task records its own number.
      EXPECT_TRUE(home->Post("test", base::Bind([&, i] {
        std::lock_guard<std::mutex> hold(lock);
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      })));
    }
  }).get();
  // Posted tasks run only while this thread pumps its messages.
  EXPECT_TRUE(PumpMessagesUntil([&] {
    std::lock_guard<std::mutex> hold(lock);
    return order.size() == 3;
  }));
  EXPECT_EQ(order, std::vector<int>({0, 1, 2}));
  // Every task ran on the test thread, not on the worker that posted it.
  EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
  home->Close();
}

TEST(HomeThread, AWaitedTaskRunsAtOnceOnTheHomeThreadItself) {
  const base::scoped_refptr<HomeThread> home = HomeThread::ThisThread();
  ASSERT_NE(home, nullptr);
  bool ran = false;
  // Called on the home thread itself, the task runs at once rather than waiting for a loop that
  // this very call would be blocking.
  EXPECT_TRUE(home->PostAndWait("test", base::Bind([&] { ran = true; }), 2000));
  EXPECT_TRUE(ran);
  home->Close();
}

TEST(HomeThread, AWorkerWaitsForItsTaskWhileTheHomeThreadRunsItsLoop) {
  const base::scoped_refptr<HomeThread> home = HomeThread::ThisThread();
  ASSERT_NE(home, nullptr);
  std::atomic<bool> ranHere {false};
  const std::thread::id here = std::this_thread::get_id();
  // The worker blocks in PostAndWait; the long timeout keeps the wait from expiring while this
  // thread pumps.
  auto waited = std::async(std::launch::async, [&] {
    return home->PostAndWait("test", base::Bind([&] { ranHere = std::this_thread::get_id() == here; }), 20000);
  });
  // A zero wait_for only polls the future, so the pump keeps running until the worker's call
  // returns.
  EXPECT_TRUE(PumpMessagesUntil([&] { return waited.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_TRUE(waited.get());
  EXPECT_TRUE(ranHere);
  home->Close();
}

TEST(HomeThread, AClosedHomeTakesNoTasksAndDropsThoseWaiting) {
  const base::scoped_refptr<HomeThread> home = HomeThread::ThisThread();
  ASSERT_NE(home, nullptr);
  std::atomic<bool> ran {false};
  // The task is queued before Close, but it has not run yet.
  EXPECT_TRUE(std::async(std::launch::async, [&] { return home->Post("test", base::Bind([&] { ran = true; })); }).get());
  home->Close();
  // Pumping after Close shows that a task queued before it is dropped and never run.
  webpane_testing::PumpPendingMessages();
  EXPECT_FALSE(ran) << "dropped when the home closed";
  // After Close, both Post and PostAndWait refuse by returning false.
  EXPECT_FALSE(home->Post("test", base::Bind([&] { ran = true; })));
  EXPECT_FALSE(std::async(std::launch::async, [&] {
    return home->PostAndWait("test", base::Bind([&] { ran = true; }), 2000);
  }).get());
  EXPECT_FALSE(ran);
}

}  // namespace
