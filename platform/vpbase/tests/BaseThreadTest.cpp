/*
 * Tests for named base threads run through BaseThread and BaseThreadRunner: task order and
 * exclusivity, PostWaitableTask time-outs and same-thread calls, weak-bound tasks, stopping,
 * posting to stopped threads, delayed tasks, DeleteSoon, proxies that outlive their loop, and
 * pumps supplied at start. The fixture starts the library and one thread for each test. The pump
 * tests start and shut down the library themselves. An empty waitable task serves as a barrier
 * behind the tasks posted before it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/MessageLoop.h"
#include "vpbase/MessagePumpDefault.h"
#include "vpbase/PlatformThread.h"
#include "vpbase/WaitableEvent.h"
#include "vpbase/WeakPtr.h"

namespace {

using base::BaseThread;
using base::BaseThreadRunner;

constexpr BaseThread::ID kThread = BaseThread::IPC_CONTROL_THREAD;

class BaseThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::StartUpMain::StartupBaseLib();
    ASSERT_EQ(BaseThreadRunner::StartThread(kThread), 0);
  }
  void TearDown() override {
    BaseThreadRunner::StopThread(kThread);
    base::StartUpMain::ShutdownBaseLib();
  }
};

// Both the posting threads and the running thread add values to this log.
struct Recorder {
  std::mutex mutex;
  std::vector<int> values;
  void Add(int value) {
    std::lock_guard<std::mutex> hold(mutex);
    values.push_back(value);
  }
};

TEST_F(BaseThreadTest, TasksOfOnePosterRunOneAtATimeInPostingOrder) {
  Recorder recorder;
  std::atomic<int> running { 0 };
  std::atomic<bool> overlapped { false };
  auto task = [&](int value) {
    // A non-zero value before the increment means another task was running at the same time.
    if (running.fetch_add(1) != 0) overlapped = true;
    recorder.Add(value);
    running.fetch_sub(1);
  };
  // Two posters at once: each one's tasks keep their order.
  std::thread other([&] {
    // Offset by 100000 so this poster's values stay apart from the main thread's 0 to 1999.
    for (int i = 0; i < 2000; ++i) BaseThread::PostTask(kThread, FROM_HERE, base::Bind(task, 100000 + i));
  });
  for (int i = 0; i < 2000; ++i) BaseThread::PostTask(kThread, FROM_HERE, base::Bind(task, i));
  other.join();
  // Posted after both posters are done; returning true means the loop got past the earlier tasks.
  ASSERT_TRUE(BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([] {}), 10000));

  std::vector<int> mine, theirs;
  // Split by the offset. Each half must keep its posting order, but the two halves may interleave.
  for (int value : recorder.values) (value >= 100000 ? theirs : mine).push_back(value);
  ASSERT_EQ(mine.size(), 2000u);
  ASSERT_EQ(theirs.size(), 2000u);
  EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
  EXPECT_TRUE(std::is_sorted(theirs.begin(), theirs.end()));
  EXPECT_FALSE(overlapped);
}

TEST_F(BaseThreadTest, WaitableTaskIsTrueOnlyWhenItRanInTime) {
  // Shared so that the task, which runs after the timed-out wait, writes only into memory it keeps
  // alive.
  auto ran = std::make_shared<std::atomic<bool>>(false);
  // The task cannot finish before the wait has given up, however slowly this process runs.
  base::WaitableEvent release(true, false);
  auto slow = base::Bind([ran, &release] {
    release.Wait();
    ran->store(true);
  });
  // The task stays blocked on release, so the 50 ms wait must report false.
  EXPECT_FALSE(BaseThread::PostWaitableTask(kThread, FROM_HERE, slow, 50));
  release.Signal();
  // It still runs, later, and writes only what it owns.
  ASSERT_TRUE(BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([] {}), -1));
  EXPECT_TRUE(ran->load());

  bool quick = false;
  EXPECT_TRUE(BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([&quick] { quick = true; }), 10000));
  EXPECT_TRUE(quick);
}

TEST_F(BaseThreadTest, WaitableTaskFromItsOwnThreadRunsAtOnce) {
  bool nested = false;
  ASSERT_TRUE(BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([&nested] {
    // Posted from the thread itself, this must run at once; queued behind the running task, the
    // wait could only time out.
    nested = BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([] {}), 1000);
  }), 10000));
  EXPECT_TRUE(nested);
}

// Counts its calls in a counter that outlives it, so that a call after its death shows.
class Target {
 public:
  explicit Target(std::atomic<int>& hits) : m_hits(hits) {}
  void Hit() { ++m_hits; }
  base::WeakPtrFactory<Target> weak_factory { this };

 private:
  std::atomic<int>& m_hits;
};

TEST_F(BaseThreadTest, TaskBoundToADeadWeakPointerDoesNothing) {
  std::atomic<int> deadHits { 0 };
  auto target = std::make_unique<Target>(deadHits);
  base::WeakPtr<Target> weak = target->weak_factory.GetWeakPtr();
  base::WaitableEvent gate(true, false);
  // Hold the thread until the target is gone, then run the weak-bound task.
  BaseThread::PostTask(kThread, FROM_HERE, base::Bind([&gate] { gate.Wait(); }));
  BaseThread::PostTask(kThread, FROM_HERE, base::Bind(&Target::Hit, weak));
  // Destroying the target destroys its factory, which invalidates the weak pointer bound into the
  // queued task.
  target.reset();
  gate.Signal();
  ASSERT_TRUE(BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([] {}), 10000));
  EXPECT_EQ(deadHits.load(), 0);

  std::atomic<int> aliveHits { 0 };
  auto alive = std::make_unique<Target>(aliveHits);
  // Control case: a live target is hit exactly once.
  BaseThread::PostTask(kThread, FROM_HERE, base::Bind(&Target::Hit, alive->weak_factory.GetWeakPtr()));
  ASSERT_TRUE(BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([] {}), 10000));
  EXPECT_EQ(aliveHits.load(), 1);
}

TEST_F(BaseThreadTest, StopRunsTheQueuedTasksFirst) {
  std::atomic<int> count { 0 };
  for (int i = 0; i < 50; ++i) {
    BaseThread::PostTask(kThread, FROM_HERE, base::Bind([&count] {
      // Slow tasks make sure many are still queued when StopThread is called.
      base::PlatformThread::Sleep(2);
      ++count;
    }));
  }
  ASSERT_EQ(BaseThreadRunner::StopThread(kThread), 0);
  EXPECT_EQ(count.load(), 50);
  // Stopping a thread that is already stopped returns -1.
  EXPECT_EQ(BaseThreadRunner::StopThread(kThread), -1);
}

struct DeathCounter {
  explicit DeathCounter(std::atomic<int>* deaths) : deaths(deaths) {}
  ~DeathCounter() { ++*deaths; }
  void Run() {}
  std::atomic<int>* deaths;
};

TEST_F(BaseThreadTest, PostingToAThreadThatIsNotRunningFailsAndFreesTheTask) {
  std::atomic<int> deaths { 0 };
  // This thread is never started here. The refused task is destroyed, which runs the DeathCounter
  // destructor exactly once.
  EXPECT_FALSE(BaseThread::PostTask(BaseThread::PLUGIN_SERVICE_THREAD, FROM_HERE,
                                    base::Bind(&DeathCounter::Run, base::Owned(new DeathCounter(&deaths)))));
  EXPECT_EQ(deaths.load(), 1);
  EXPECT_FALSE(BaseThread::PostWaitableTask(BaseThread::PLUGIN_SERVICE_THREAD, FROM_HERE, base::Bind([] {}), -1));
  EXPECT_EQ(BaseThreadRunner::StartThread(static_cast<BaseThread::ID>(9)), -1);
}

TEST_F(BaseThreadTest, CurrentlyOnKnowsTheThread) {
  // The test's own thread is not the named thread.
  EXPECT_FALSE(BaseThread::CurrentlyOn(kThread));
  bool on_it = false, on_other = true;
  BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([&] {
    on_it = BaseThread::CurrentlyOn(kThread);
    on_other = BaseThread::CurrentlyOn(BaseThread::IPC_CALLBACK_THREAD);
  }), 10000);
  EXPECT_TRUE(on_it);
  EXPECT_FALSE(on_other);
}

TEST_F(BaseThreadTest, DelayedTaskWaitsItsTimeAndDeleteSoonDeletesOnTheThread) {
  auto posted = std::chrono::steady_clock::now();
  base::WaitableEvent done(true, false);
  std::chrono::steady_clock::time_point ran;
  BaseThread::PostDelayedTask(kThread, FROM_HERE, base::Bind([&] {
    ran = std::chrono::steady_clock::now();
    done.Signal();
  }), 100);
  ASSERT_TRUE(done.TimedWait(10000));
  // ran is written before done.Signal, so it holds the task's time once the wait returns.
  EXPECT_GE(ran - posted, std::chrono::milliseconds(100));

  std::atomic<int> deaths { 0 };
  // DeleteSoon takes ownership; the barrier after it shows that the delete ran.
  ASSERT_TRUE(BaseThread::DeleteSoon(kThread, FROM_HERE, new DeathCounter(&deaths)));
  ASSERT_TRUE(BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([] {}), 10000));
  EXPECT_EQ(deaths.load(), 1);
}

TEST_F(BaseThreadTest, ProxyThatOutlivesItsLoopRefusesTasksAndFreesThem) {
  base::scoped_refptr<base::MessageLoopProxy> proxy = BaseThread::GetMessageLoopProxyForThread(kThread);
  ASSERT_TRUE(proxy);
  bool ran = false;
  // The proxy is captured by value and answers from inside a task on its own thread.
  BaseThread::PostWaitableTask(kThread, FROM_HERE, base::Bind([&ran, proxy] { ran = proxy->BelongsToCurrentThread(); }), 10000);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(proxy->BelongsToCurrentThread());

  // The proxy held here outlives the loop it posted to.
  ASSERT_EQ(BaseThreadRunner::StopThread(kThread), 0);
  std::atomic<int> deaths { 0 };
  EXPECT_FALSE(proxy->PostTask(FROM_HERE, base::Bind(&DeathCounter::Run, base::Owned(new DeathCounter(&deaths)))));
  EXPECT_EQ(deaths.load(), 1);
}

TEST(BaseThreadIoTest, IoThreadRunsAnIoLoop) {
  base::StartUpMain::StartupBaseLib();
  ASSERT_EQ(BaseThreadRunner::StartThread(BaseThread::IPC_IO_THREAD), 0);
  bool is_io = false;
  BaseThread::PostWaitableTask(BaseThread::IPC_IO_THREAD, FROM_HERE, base::Bind([&is_io] {
    is_io = base::MessageLoopForIO::current() != nullptr;
  }), 10000);
  EXPECT_TRUE(is_io);
  base::StartUpMain::ShutdownBaseLib();
  // After shutdown, no proxy is handed out for the stopped thread.
  EXPECT_EQ(BaseThread::GetMessageLoopProxyForThread(BaseThread::IPC_IO_THREAD), nullptr);
}

// A pump of the thread's owner: the default one, noting where it was made and how often it looked
// for work of its own.
class OwnersPump : public base::MessagePumpDefault {
 public:
  // Written on the new thread by the factory and read only after a barrier task.
  static std::thread::id made_on;
  static std::atomic<int> polls;

 protected:
  // Never has work of its own; the count only shows that the loop asked.
  bool PollWork() override {
    ++polls;
    return false;
  }
};
std::thread::id OwnersPump::made_on;
std::atomic<int> OwnersPump::polls { 0 };

TEST(BaseThreadPumpTest, TheOwnersPumpIsMadeOnTheThreadAndRunsItsTasks) {
  base::StartUpMain::StartupBaseLib();
  OwnersPump::polls = 0;
  ASSERT_EQ(BaseThreadRunner::StartThread(BaseThread::WEB_BROWSER_THREAD, [] {
              OwnersPump::made_on = std::this_thread::get_id();
              return std::unique_ptr<base::MessagePump>(new OwnersPump());
            }),
            0);
  std::thread::id ran_on;
  ASSERT_TRUE(BaseThread::PostWaitableTask(BaseThread::WEB_BROWSER_THREAD, FROM_HERE, base::Bind([&ran_on] {
    ran_on = std::this_thread::get_id();
  }), 10000));
  EXPECT_EQ(ran_on, OwnersPump::made_on);
  EXPECT_NE(ran_on, std::this_thread::get_id());
  // Between one task and the next the loop looks for the pump's own work.
  ASSERT_TRUE(BaseThread::PostWaitableTask(BaseThread::WEB_BROWSER_THREAD, FROM_HERE, base::Bind([] {}), 10000));
  EXPECT_GT(OwnersPump::polls.load(), 0);
  // Started again, the thread keeps the pump it has.
  EXPECT_EQ(BaseThreadRunner::StartThread(BaseThread::WEB_BROWSER_THREAD, [] { return nullptr; }), 0);
  base::StartUpMain::ShutdownBaseLib();
  EXPECT_EQ(BaseThread::GetMessageLoopProxyForThread(BaseThread::WEB_BROWSER_THREAD), nullptr);
}

// A pump that notes, among the tasks, each time it is told that more tasks wait behind the next.
class NotedPump : public base::MessagePumpDefault {
 public:
  static Recorder* noted;

  // Records 0 each time the pump is told that more tasks are waiting.
  void WillRunTaskWithMoreWaiting() override { noted->Add(0); }
};
Recorder* NotedPump::noted = nullptr;

TEST(BaseThreadPumpTest, ThePumpHearsOfTasksWaitingBehindTheOneThatRuns) {
  Recorder noted;
  NotedPump::noted = &noted;
  base::StartUpMain::StartupBaseLib();
  ASSERT_EQ(BaseThreadRunner::StartThread(BaseThread::WEB_BROWSER_THREAD,
                                          [] { return std::unique_ptr<base::MessagePump>(new NotedPump()); }),
            0);
  // Three tasks queue up while the first one holds the thread; the pump hears of those behind.
  base::WaitableEvent started(false, false);
  base::WaitableEvent release(false, false);
  BaseThread::PostTask(BaseThread::WEB_BROWSER_THREAD, FROM_HERE, base::Bind([&] {
    noted.Add(1);
    started.Signal();
    release.Wait();
  }));
  // Task 1 is now running and blocked on release, so tasks 2 to 4 queue up behind it.
  ASSERT_TRUE(started.TimedWait(10000));
  base::WaitableEvent last(false, false);
  for (int task = 2; task <= 4; ++task) {
    BaseThread::PostTask(BaseThread::WEB_BROWSER_THREAD, FROM_HERE, base::Bind([&noted, &last, task] {
      noted.Add(task);
      if (task == 4) last.Signal();
    }));
  }
  release.Signal();
  ASSERT_TRUE(last.TimedWait(10000));
  // Shutdown stops the thread, so noted no longer changes when it is compared.
  base::StartUpMain::ShutdownBaseLib();
  // Task 1 ran alone. A 0 comes before task 2, with 3 and 4 waiting, and before task 3, with 4
  // waiting. Task 4 ran last with nothing behind it.
  EXPECT_EQ(noted.values, std::vector<int>({1, 0, 2, 0, 3, 4}));
}

TEST(BaseThreadPumpTest, WithoutAPumpTheThreadDoesNotStart) {
  // With a null pump, the start fails, no proxy exists and posts are refused.
  EXPECT_EQ(BaseThreadRunner::StartThread(BaseThread::WEB_BROWSER_THREAD, [] { return nullptr; }), -1);
  EXPECT_EQ(BaseThread::GetMessageLoopProxyForThread(BaseThread::WEB_BROWSER_THREAD), nullptr);
  EXPECT_FALSE(BaseThread::PostTask(BaseThread::WEB_BROWSER_THREAD, FROM_HERE, base::Bind([] {})));
}

}  // namespace
