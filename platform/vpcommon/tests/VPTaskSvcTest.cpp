/*
 * Tests VPTaskSvc's order, thread, stop and limit rules with tasks that record what happened in a
 * shared Journal. A gate task holds the worker busy on purpose. Waits are bounded by ten seconds,
 * so a service that misbehaves fails the test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "vpcommon/VPTaskSvc.h"
#include "testing/WaitUntil.h"
#include "vpcommon/VPThread.h"

using vp::ICancelableTask;
using vp::VPTaskSvc;

namespace {

constexpr DWORD kWaitMs = 10000;

// Records the order in which tasks ran and the thread they ran on.
struct Journal {
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::atomic<int> cancelled { 0 };
};

// Run records the number and the thread under the journal's lock; Cancel only counts, so a
// cancelled task leaves nothing in order.
class RecordingTask : public ICancelableTask {
 public:
  RecordingTask(Journal& journal, int number) : m_journal(journal), m_number(number) {}
  void Run() override {
    std::lock_guard<std::mutex> lock(m_journal.mutex);
    m_journal.order.push_back(m_number);
    m_journal.threads.push_back(std::this_thread::get_id());
  }
  void Cancel() override { ++m_journal.cancelled; }

 private:
  Journal& m_journal;
  int m_number;
};

// Holds the worker until released, to keep later tasks waiting.
class GateTask : public vp::ITask {
 public:
  void Run() override {
    m_started.set_value();
    // The bounded wait keeps the worker, and any join of it, from blocking forever if a test never
    // releases the gate.
    m_release.get_future().wait_for(std::chrono::seconds(10));
  }
  std::promise<void> m_started;
  std::promise<void> m_release;
};

}  // namespace

TEST(VPTaskSvc, RunsTasksInOrderOnItsOwnThread) {
  Journal journal;
  VPTaskSvc service;
  ASSERT_TRUE(service.initTaskSvc(-1));
  ASSERT_TRUE(service.runTaskSvc());
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(service.addTask(std::make_shared<RecordingTask>(journal, i), false));
  // Waits until all 50 tasks have run; the journal is read only after that.
  ASSERT_TRUE(service.execTask(true, kWaitMs));
  std::lock_guard<std::mutex> lock(journal.mutex);
  ASSERT_EQ(journal.order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(journal.order[i], i);
  // Every task ran on one thread, and that thread is not the test's own.
  for (const auto& id : journal.threads) {
    EXPECT_EQ(id, journal.threads[0]);
    EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(VPTaskSvc, TasksAddedBeforeItRunsWaitForIt) {
  Journal journal;
  VPTaskSvc service;
  EXPECT_TRUE(service.addTask(std::make_shared<RecordingTask>(journal, 1), false));
  // Queued at the front, task 0 runs before task 1 though it was added second.
  EXPECT_TRUE(service.addTask(std::make_shared<RecordingTask>(journal, 0), true));
  // The pause shows that nothing runs before runTaskSvc: both tasks are still pending.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(service.pendingCount(), 2u);
  ASSERT_TRUE(service.runTaskSvc());
  ASSERT_TRUE(service.execTask(true, kWaitMs));
  std::lock_guard<std::mutex> lock(journal.mutex);
  EXPECT_EQ(journal.order, (std::vector<int> { 0, 1 }));
}

TEST(VPTaskSvc, StopCancelsWaitingTasksAndRefusesNewOnes) {
  Journal journal;
  VPTaskSvc service;
  service.initTaskSvc(-1);
  service.runTaskSvc();
  auto gate = std::make_shared<GateTask>();
  auto started = gate->m_started.get_future();
  service.addTask(gate, false);
  // The gate now holds the worker, so tasks 1 and 2 stay queued.
  ASSERT_EQ(started.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  service.addTask(std::make_shared<RecordingTask>(journal, 1), false);
  service.addTask(std::make_shared<RecordingTask>(journal, 2), false);
  // stopTaskSvc blocks in its join while the gate runs, so it is called from another thread.
  std::thread stopper([&] { service.stopTaskSvc(); });
  ks_testing::WaitUntil([&] { return !service.isRunning(); });
  gate->m_release.set_value();  // only once the stop has taken the waiting tasks
  stopper.join();
  // Both queued tasks were cancelled and neither ran.
  EXPECT_EQ(journal.cancelled.load(), 2);
  EXPECT_TRUE(journal.order.empty());
  EXPECT_FALSE(service.isRunning());
  EXPECT_FALSE(service.addTask(std::make_shared<RecordingTask>(journal, 3), false));
  // A stopped service cannot start again without initTaskSvc.
  EXPECT_FALSE(service.runTaskSvc());

  ASSERT_TRUE(service.initTaskSvc(-1));  // made usable again
  ASSERT_TRUE(service.runTaskSvc());
  EXPECT_TRUE(service.addTask(std::make_shared<RecordingTask>(journal, 4), false));
  ASSERT_TRUE(service.execTask(true, kWaitMs));
  EXPECT_EQ(journal.order, (std::vector<int> { 4 }));
}

TEST(VPTaskSvc, StopWithoutRunAndTwiceIsHarmless) {
  VPTaskSvc service;
  service.stopTaskSvc();
  service.stopTaskSvc();
  EXPECT_FALSE(service.isRunning());
}

TEST(VPTaskSvc, LimitRefusesTasksBeyondIt) {
  Journal journal;
  VPTaskSvc service;
  // runTaskSvc is never called, so the tasks stay queued and the third one meets the limit of two.
  service.initTaskSvc(2);
  EXPECT_TRUE(service.addTask(std::make_shared<RecordingTask>(journal, 1), false));
  EXPECT_TRUE(service.addTask(std::make_shared<RecordingTask>(journal, 2), false));
  EXPECT_FALSE(service.addTask(std::make_shared<RecordingTask>(journal, 3), false));
  // A null task is refused before the limit is checked.
  EXPECT_FALSE(service.addTask(nullptr, false));
}

TEST(VPThread, RunsWorkAndJoins) {
  std::atomic<bool> ran { false };
  vp::VPThread thread;
  ASSERT_TRUE(thread.Create([&] { ran = true; }));
  // A second Create is refused while the first thread is unjoined, even if its work has already
  // finished.
  EXPECT_FALSE(thread.Create([] {}));  // one at a time
  thread.Join();
  EXPECT_TRUE(ran.load());
  // After Join the object takes new work.
  EXPECT_TRUE(thread.Create([] {}));
}
