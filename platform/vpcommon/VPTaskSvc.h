#pragma once
// A queue of tasks run one after another, in the order they were added, on one worker thread that
// the service owns. Tasks may be added from any thread, also before the service runs: they wait
// until it does. After a stop the service refuses tasks until it is initialised again.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/WinTypes.h"
#include "vpcommon/ITask.h"

namespace vp {

class VPTaskSvc {
 public:
  VPTaskSvc() = default;
  ~VPTaskSvc();
  VPTaskSvc(const VPTaskSvc&) = delete;
  VPTaskSvc& operator=(const VPTaskSvc&) = delete;

  // maxTasks: the most tasks that may wait at once, -1 for no limit. Makes a stopped service usable.
  bool initTaskSvc(int maxTasks);
  // Starts the worker; true when it runs (also when it already ran).
  bool runTaskSvc();
  // Queues a task at the back (or the front); false when stopped, full or the task is null.
  bool addTask(TaskPtr task, bool atFront);
  // Wakes the worker; with wait, returns once no task is queued or running, or the time is up.
  bool execTask(bool wait, DWORD timeoutMs);
  // Cancels the waiting tasks, lets the running one finish and joins the worker. Harmless when the
  // service never ran.
  void stopTaskSvc();

  bool isRunning() const;
  std::size_t pendingCount() const;

 private:
  enum class State { Idle, Running, Stopped };
  void workerLoop();

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_drained;
  std::deque<TaskPtr> m_tasks;
  State m_state { State::Idle };
  int m_maxTasks { -1 };
  bool m_busy { false };
  std::thread m_worker;
};

}  // namespace vp
