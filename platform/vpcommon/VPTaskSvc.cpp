/*
 * Runs queued tasks on one worker thread, with a single mutex guarding the queue, the state, the
 * limit and the busy flag. initTaskSvc sets the limit and the Idle state, runTaskSvc starts
 * workerLoop, and addTask pushes a task and signals m_wake. The worker pops one task at a time and
 * runs it with the lock released. m_drained is signalled when the queue is empty after a task, and
 * on stop, and execTask waits on it. stopTaskSvc sets Stopped, takes the queue and the thread out
 * under the lock, then cancels and joins outside it.
 */
#include "vpcommon/VPTaskSvc.h"

#include <chrono>

namespace vp {

VPTaskSvc::~VPTaskSvc() { stopTaskSvc(); }

bool VPTaskSvc::initTaskSvc(int maxTasks) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A running service keeps its limit; an Idle or Stopped one takes the new limit and becomes
  // Idle.
  if (m_state == State::Running) return true;
  m_maxTasks = maxTasks;
  m_state = State::Idle;
  return true;
}

bool VPTaskSvc::runTaskSvc() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_state == State::Running) return true;
  // A stopped service has to pass through initTaskSvc before it can start again.
  if (m_state == State::Stopped) return false;
  m_state = State::Running;
  m_worker = std::thread(&VPTaskSvc::workerLoop, this);
  return true;
}

bool VPTaskSvc::addTask(TaskPtr task, bool atFront) {
  if (!task) return false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == State::Stopped) return false;
    // With a limit of 2, the third waiting task is refused; the task the worker is running has
    // left the queue and does not count.
    if (m_maxTasks >= 0 && m_tasks.size() >= static_cast<std::size_t>(m_maxTasks)) return false;
    if (atFront) {
      m_tasks.push_front(std::move(task));
    } else {
      m_tasks.push_back(std::move(task));
    }
  }
  // The worker is notified after the lock is dropped, so it does not wake only to block on the
  // mutex.
  m_wake.notify_one();
  return true;
}

bool VPTaskSvc::execTask(bool wait, DWORD timeoutMs) {
  m_wake.notify_one();
  if (!wait) return true;
  std::unique_lock<std::mutex> lock(m_mutex);
  // The wait also ends once the state is not Running, so a stop releases the waiter, and an Idle
  // service returns at once even with tasks queued.
  const auto idle = [&] { return (m_tasks.empty() && !m_busy) || m_state != State::Running; };
  if (timeoutMs == INFINITE) {
    m_drained.wait(lock, idle);
    return true;
  }
  // wait_for with a predicate returns the predicate's final value, so false means the time ran out
  // with work still queued or running.
  return m_drained.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}

void VPTaskSvc::stopTaskSvc() {
  std::deque<TaskPtr> dropped;
  std::thread worker;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = State::Stopped;
    // Moving the queue and the thread out lets the cancels and the join run without the lock; the
    // running task can then relock at the end of its turn instead of deadlocking against the join.
    dropped.swap(m_tasks);
    worker = std::move(m_worker);
  }
  m_wake.notify_all();
  m_drained.notify_all();
  for (const TaskPtr& task : dropped) {
    if (auto* cancelable = dynamic_cast<ICancelableTask*>(task.get())) cancelable->Cancel();
  }
  if (worker.joinable()) worker.join();
}

bool VPTaskSvc::isRunning() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state == State::Running;
}

std::size_t VPTaskSvc::pendingCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_tasks.size();
}

void VPTaskSvc::workerLoop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return m_state != State::Running || !m_tasks.empty(); });
    // The loop ends on any state other than Running, even with tasks queued; stopTaskSvc has
    // already taken those.
    if (m_state != State::Running) return;
    TaskPtr task = std::move(m_tasks.front());
    m_tasks.pop_front();
    m_busy = true;
    lock.unlock();
    task->Run();
    // The task is released before relocking, so its destructor does not run under the mutex.
    task.reset();
    lock.lock();
    m_busy = false;
    if (m_tasks.empty()) m_drained.notify_all();
  }
}

}  // namespace vp
