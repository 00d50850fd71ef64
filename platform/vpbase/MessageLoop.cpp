/*
 * Runs a thread's tasks. Posts from any thread append to a locked incoming queue and wake the pump
 * only when that queue was empty. The pump then calls DoWork, DoDelayedWork and DoIdleWork. DoWork
 * swaps the whole incoming queue into a loop-only work queue, moves delayed tasks into a heap, and
 * runs one immediate task per call. Each loop makes itself its thread's current loop for its
 * lifetime.
 */
#include "vpbase/MessageLoop.h"

#include <utility>

#include "vpbase/Bind.h"
#include "vpbase/MessageLoopProxy.h"
#include "vpbase/MessagePumpDefault.h"

namespace base {
namespace {

// Set by each constructor and cleared by the destructor.
thread_local MessageLoop* t_current_loop = nullptr;

}  // namespace

MessageLoop::MessageLoop(Type type) : type_(type) {
  if (type == TYPE_IO) {
    pump_ = std::make_unique<MessagePumpForIO>();
  } else {
    pump_ = std::make_unique<MessagePumpDefault>();
  }
  // The proxy keeps a raw pointer to this loop until the destructor detaches it.
  proxy_ = scoped_refptr<MessageLoopProxy>(new MessageLoopProxy(this));
  t_current_loop = this;
}

MessageLoop::MessageLoop(std::unique_ptr<MessagePump> pump) : type_(TYPE_CUSTOM), pump_(std::move(pump)) {
  proxy_ = scoped_refptr<MessageLoopProxy>(new MessageLoopProxy(this));
  t_current_loop = this;
}

MessageLoop::~MessageLoop() {
  // Detaching first makes posts through the proxy fail rather than add to queues that are being
  // emptied.
  proxy_->WillDestroyCurrentMessageLoop();
  DeletePendingTasks();
  t_current_loop = nullptr;
}

MessageLoop* MessageLoop::current() { return t_current_loop; }

void MessageLoop::PostTask(const Location& from_here, Closure task) {
  AddToIncomingQueue(PendingTask { from_here, std::move(task), TimeTicks(), 0 });
}

void MessageLoop::PostDelayedTask(const Location& from_here, Closure task, std::int64_t delay_ms) {
  // A delay of zero or less gives the null time, which DoWork runs at once; 50 ms becomes the
  // steady-clock time now plus 50 ms.
  TimeTicks run_time = delay_ms > 0 ? std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms) : TimeTicks();
  AddToIncomingQueue(PendingTask { from_here, std::move(task), run_time, 0 });
}

void MessageLoop::DeleteSoonInternal(const Location& from_here, void (*deleter)(const void*), const void* object) {
  // The deleter runs as an ordinary task, so the object is freed on this loop's thread after tasks
  // already queued.
  PostTask(from_here, Bind(deleter, object));
}

void MessageLoop::Run() {
  // Cleared on every Run, so a QuitWhenIdle left over from an earlier run does not end this one.
  quit_when_idle_ = false;
  pump_->Run(this);
}

void MessageLoop::QuitWhenIdle() {
  quit_when_idle_ = true;
  // Wakes the pump so that an idle loop reaches DoIdleWork and sees the flag.
  pump_->ScheduleWork();
}

scoped_refptr<MessageLoopProxy> MessageLoop::message_loop_proxy() const { return proxy_; }

void MessageLoop::AddToIncomingQueue(PendingTask task) {
  bool was_empty;
  {
    AutoLock hold(incoming_lock_);
    // Numbers are taken under the lock, so they follow the order of the incoming queue.
    task.sequence_num = next_sequence_num_++;
    was_empty = incoming_queue_.empty();
    incoming_queue_.push_back(std::move(task));
  }
  // A queue that held tasks already has its wake-up on the way: the loop takes them all at once.
  if (was_empty) pump_->ScheduleWork();
}

void MessageLoop::ReloadWorkQueue() {
  // Refills only once the previous batch is used up; the swap leaves the incoming queue empty in
  // one step under the lock.
  if (!work_queue_.empty()) return;
  AutoLock hold(incoming_lock_);
  work_queue_.swap(incoming_queue_);
}

bool MessageLoop::DoWork() {
  ReloadWorkQueue();
  while (!work_queue_.empty()) {
    PendingTask task = std::move(work_queue_.front());
    work_queue_.pop_front();
    // A task with a run time waits in the heap until DoDelayedWork finds it due.
    if (task.delayed_run_time != TimeTicks()) {
      delayed_queue_.push(std::move(task));
      continue;
    }
    if (!work_queue_.empty()) pump_->WillRunTaskWithMoreWaiting();
    RunTask(task);
    // One task per call lets the pump check keep_running_ and its other work between tasks.
    return true;
  }
  return false;
}

bool MessageLoop::DoDelayedWork(TimeTicks* next_delayed_work_time) {
  if (delayed_queue_.empty()) {
    *next_delayed_work_time = TimeTicks();
    return false;
  }
  TimeTicks due = delayed_queue_.top().delayed_run_time;
  // Not yet due: the pump gets this time to sleep until.
  if (due > std::chrono::steady_clock::now()) {
    *next_delayed_work_time = due;
    return false;
  }
  // top() is const, so the task is copied before it is popped.
  PendingTask task = delayed_queue_.top();
  delayed_queue_.pop();
  *next_delayed_work_time = delayed_queue_.empty() ? TimeTicks() : delayed_queue_.top().delayed_run_time;
  RunTask(task);
  return true;
}

bool MessageLoop::DoIdleWork() {
  // Idle means nothing queued; a task posted meanwhile keeps the loop going one more round.
  bool incoming_empty;
  {
    AutoLock hold(incoming_lock_);
    incoming_empty = incoming_queue_.empty();
  }
  // Returning true makes the pump go round again instead of sleeping.
  if (!incoming_empty) return true;
  if (quit_when_idle_) pump_->Quit();
  return false;
}

void MessageLoop::RunTask(PendingTask& task) {
  // Moving the closure into a local releases its bound state when RunTask returns.
  Closure closure = std::move(task.task);
  closure.Run();
}

void MessageLoop::DeletePendingTasks() {
  // Destroying a task may post another (a reference released on its last owner); a few rounds
  // catch those.
  for (int round = 0; round < 100; ++round) {
    std::deque<PendingTask> incoming;
    {
      AutoLock hold(incoming_lock_);
      incoming.swap(incoming_queue_);
    }
    bool had_tasks = !incoming.empty() || !work_queue_.empty() || !delayed_queue_.empty();
    incoming.clear();
    work_queue_.clear();
    delayed_queue_ = std::priority_queue<PendingTask>();
    if (!had_tasks) break;
  }
}

MessageLoopForIO* MessageLoopForIO::current() {
  MessageLoop* loop = MessageLoop::current();
  // The check goes by type_ alone, with no dynamic type test.
  return loop && loop->type() == TYPE_IO ? static_cast<MessageLoopForIO*>(loop) : nullptr;
}

// pump_io assumes the TYPE_IO constructor made a MessagePumpForIO.
void MessageLoopForIO::RegisterIOHandler(HANDLE file, IOHandler* handler) { pump_io()->RegisterIOHandler(file, handler); }

bool MessageLoopForIO::WaitForIOCompletion(DWORD timeout_ms, IOHandler* filter) {
  return pump_io()->WaitForIOCompletion(timeout_ms, filter);
}

}  // namespace base
