/*
 * Tests for WaitableEvent and WaitableEventWatcher. The event constructor takes manual reset first
 * and the initial state second, and TimedWait takes milliseconds. The tests cover auto and manual
 * reset, timeouts, wake-ups from another thread and WaitMany's index. The watcher tests start
 * IPC_CALLBACK_THREAD and run watch calls there; the delegate records the thread and event it was
 * called with, and signals done.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/WaitableEvent.h"
#include "vpbase/WaitableEventWatcher.h"

namespace {

using base::WaitableEvent;

TEST(WaitableEventTest, AutomaticResetGivesEachSignalToOneWaiter) {
  WaitableEvent event(false, false);
  event.Signal();
  EXPECT_TRUE(event.TimedWait(0));
  // An automatic-reset event is cleared by the first wait that takes its signal.
  EXPECT_FALSE(event.TimedWait(0));

  WaitableEvent manual(true, false);
  manual.Signal();
  EXPECT_TRUE(manual.TimedWait(0));
  // A manual-reset event stays signaled after a wait until Reset.
  EXPECT_TRUE(manual.IsSignaled());
  manual.Reset();
  EXPECT_FALSE(manual.IsSignaled());
}

TEST(WaitableEventTest, TimedWaitEndsAfterItsTimeAndASignalFromAnotherThreadWakesIt) {
  WaitableEvent event(false, false);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.TimedWait(60));
  // The 60 ms wait with no signal returned false and lasted at least its full time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));

  std::thread signaler([&event] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.Signal();
  });
  // The signal after 20 ms wakes the wait long before its 10-second limit.
  EXPECT_TRUE(event.TimedWait(10000));
  signaler.join();
}

TEST(WaitableEventTest, WaitManyReturnsTheEventThatEndedTheWait) {
  WaitableEvent first(false, false), second(true, false);
  WaitableEvent* events[] = { &first, &second };
  std::thread signaler([&second] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    second.Signal();
  });
  // Index 1 is the second event, the one that ended the wait.
  EXPECT_EQ(WaitableEvent::WaitMany(events, 2), 1u);
  signaler.join();
  first.Signal();
  // The second event is manual reset and still signaled, so both are signaled now; the result is
  // 0, the first in the array.
  EXPECT_EQ(WaitableEvent::WaitMany(events, 2), 0u);
}

class Delegate : public base::WaitableEventWatcher::Delegate {
 public:
  void OnEventSignaled(WaitableEvent* event) override {
    // Records whether the callback ran on the callback thread, where the watch was started.
    signaled_on_thread = base::BaseThread::CurrentlyOn(base::BaseThread::IPC_CALLBACK_THREAD);
    last = event;
    ++count;
    // Signaling done lets the test wait for the callback instead of sleeping.
    done.Signal();
  }
  std::atomic<int> count { 0 };
  WaitableEvent* last = nullptr;
  bool signaled_on_thread = false;
  WaitableEvent done { false, false };
};

class WatcherTest : public ::testing::Test {
 protected:
  // StartThread returns 0 when the thread starts.
  void SetUp() override { ASSERT_EQ(base::BaseThreadRunner::StartThread(kThread), 0); }
  void TearDown() override { base::BaseThreadRunner::StopThread(kThread); }
  void OnThread(std::function<void()> function) {
    base::BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind(function), -1);
  }
  static constexpr base::BaseThread::ID kThread = base::BaseThread::IPC_CALLBACK_THREAD;
};

TEST_F(WatcherTest, SignaledEventReachesTheDelegateOnTheWatchingThread) {
  WaitableEvent event(false, false);
  Delegate delegate;
  base::WaitableEventWatcher watcher;
  // The watch is started on the callback thread, which is where delivery is checked.
  OnThread([&] { ASSERT_TRUE(watcher.StartWatching(&event, &delegate)); });
  event.Signal();
  ASSERT_TRUE(delegate.done.TimedWait(10000));
  EXPECT_TRUE(delegate.signaled_on_thread);
  EXPECT_EQ(delegate.last, &event);
  // The watch took the automatic-reset signal.
  EXPECT_FALSE(event.IsSignaled());
  // The watch is stopped on the same thread that started it.
  OnThread([&] { watcher.StopWatching(); });
}

TEST_F(WatcherTest, StoppedWatchDeliversNothing) {
  WaitableEvent event(true, false);
  Delegate delegate;
  auto watcher = std::make_unique<base::WaitableEventWatcher>();
  OnThread([&] {
    watcher->StartWatching(&event, &delegate);
    watcher->StopWatching();
  });
  event.Signal();
  // An empty task runs on the watching thread after the signal, before the count is checked.
  OnThread([] {});
  EXPECT_EQ(delegate.count.load(), 0);
  // The watcher is destroyed on the thread where it was watching.
  OnThread([&] { watcher.reset(); });
}

}  // namespace
