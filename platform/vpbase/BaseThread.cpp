/*
 * Keeps one registry of the numbered threads, where each slot holds the running Thread and the
 * message loop proxy that posting calls read. Starting publishes the proxy only after the thread
 * runs; stopping drains the thread, then clears the proxy, then frees the thread. A mutex
 * serializes start, stop and the startup count, while a separate lock guards only the proxies, so
 * posting never waits behind a join. Waitable posts pair a counted state with a runner whose
 * destructor signals, so the waiter wakes whether the task ran or was dropped.
 */
#include "vpbase/BaseThread.h"

#include <memory>
#include <mutex>

#include "vpbase/Bind.h"
#include "vpbase/LazyInstance.h"
#include "vpbase/Lock.h"
#include "vpbase/Thread.h"
#include "vpbase/WaitableEvent.h"

namespace base {
namespace {

// Indexed by ID, so the order must match the enum.
const char* const kThreadNames[BaseThread::ID_COUNT] = {
  "IPC_CONTROL", "WEB_BROWSER", "IPC_IO", "IPC_CALLBACK", "PLUGIN_SERVICE",
};

struct ThreadRegistry {
  // Held across a whole start or stop (a stop joins its thread); never taken by a posting call.
  std::mutex start_stop;
  Lock lock;
  scoped_refptr<MessageLoopProxy> proxies[BaseThread::ID_COUNT];  // under lock
  std::unique_ptr<Thread> threads[BaseThread::ID_COUNT];           // under start_stop
  int startup_count = 0;                                           // under start_stop
};

LazyInstance<ThreadRegistry> g_registry;

// ID_COUNT itself and negative values are rejected.
bool IsValid(BaseThread::ID identifier) { return identifier >= 0 && identifier < BaseThread::ID_COUNT; }

// The closure of a waitable task and the event its poster waits on. The event is signaled when
// the closure has run, or when the closure is dropped unrun (its thread went away).
class WaitableTaskState : public RefCountedThreadSafe<WaitableTaskState> {
 public:
  WaitableEvent done { true, false };
  // Tells the waiter whether it woke because the closure ran or because the runner was destroyed
  // unrun.
  std::atomic<bool> ran { false };

 private:
  friend struct DefaultRefCountedThreadSafeTraits<WaitableTaskState>;
  ~WaitableTaskState() = default;
};

class WaitableTaskRunner {
 public:
  WaitableTaskRunner(Closure task, scoped_refptr<WaitableTaskState> state)
      : task_(std::move(task)), state_(std::move(state)) {}
  // Runs whenever the runner is freed, including when the posted closure is discarded unrun, so a
  // stopped thread never leaves the waiter hanging until its timeout.
  ~WaitableTaskRunner() { state_->done.Signal(); }

  void Run() {
    task_.Run();
    // Set before Signal, so a waiter woken by this signal reads true.
    state_->ran.store(true);
    state_->done.Signal();
  }

 private:
  Closure task_;
  scoped_refptr<WaitableTaskState> state_;
};

}  // namespace

bool BaseThread::PostTask(ID identifier, const Location& from_here, Closure task) {
  return PostDelayedTask(identifier, from_here, std::move(task), 0);
}

bool BaseThread::PostDelayedTask(ID identifier, const Location& from_here, Closure task, std::int64_t delay_ms) {
  scoped_refptr<MessageLoopProxy> proxy = GetMessageLoopProxyForThread(identifier);
  return proxy && proxy->PostDelayedTask(from_here, std::move(task), delay_ms);
}

bool BaseThread::PostWaitableTask(ID identifier, const Location& from_here, Closure task, std::int64_t timeout_ms) {
  if (CurrentlyOn(identifier)) {
    // Waiting here for this very thread would never end.
    task.Run();
    return true;
  }
  auto state = MakeRefCounted<WaitableTaskState>();
  // Owned below hands the runner to the callback, which deletes it after the run or when the
  // callback is dropped. The state is counted in both places, so a run after the timeout still
  // writes into live memory.
  auto* runner = new WaitableTaskRunner(std::move(task), state);
  // If posting fails, the callback is freed at once and the runner's destructor signals, and false
  // is returned without waiting.
  if (!PostTask(identifier, from_here, Bind(&WaitableTaskRunner::Run, Owned(runner)))) return false;
  // Any negative timeout becomes -1, the no-limit value.
  bool signaled = state->done.TimedWait(timeout_ms < 0 ? -1 : timeout_ms);
  return signaled && state->ran.load();
}

bool BaseThread::CurrentlyOn(ID identifier) {
  scoped_refptr<MessageLoopProxy> proxy = GetMessageLoopProxyForThread(identifier);
  return proxy && proxy->BelongsToCurrentThread();
}

scoped_refptr<MessageLoopProxy> BaseThread::GetMessageLoopProxyForThread(ID identifier) {
  if (!IsValid(identifier)) return nullptr;
  ThreadRegistry& registry = g_registry.Get();
  AutoLock hold(registry.lock);
  // The reference is copied out under the lock, so the caller still holds the proxy even if
  // StopThread clears the slot right afterwards.
  return registry.proxies[identifier];
}

int BaseThreadRunner::StartThread(BaseThread::ID identifier) { return StartThread(identifier, nullptr); }

int BaseThreadRunner::StartThread(BaseThread::ID identifier, std::function<std::unique_ptr<MessagePump>()> pump) {
  if (!IsValid(identifier)) return -1;
  ThreadRegistry& registry = g_registry.Get();
  std::lock_guard<std::mutex> hold(registry.start_stop);
  // A thread that is already running reports success and keeps its pump; the new factory is
  // ignored.
  if (registry.threads[identifier]) return 0;
  auto thread = std::make_unique<Thread>(kThreadNames[identifier]);
  // Only IPC_IO_THREAD gets an I/O loop, and the type goes unused when a pump factory is given.
  MessageLoop::Type type = identifier == BaseThread::IPC_IO_THREAD ? MessageLoop::TYPE_IO : MessageLoop::TYPE_DEFAULT;
  const bool started = pump ? thread->StartWithPump(std::move(pump)) : thread->StartWithType(type);
  if (!started) return -1;
  {
    AutoLock hold_lock(registry.lock);
    // The proxy is published only after a successful start, so posts made earlier fail instead of
    // queuing to a thread that may never run.
    registry.proxies[identifier] = thread->message_loop_proxy();
  }
  registry.threads[identifier] = std::move(thread);
  return 0;
}

int BaseThreadRunner::StopThread(BaseThread::ID identifier) {
  // Stop joins the thread, so a call from that thread would wait on itself; this check happens
  // before the mutex is taken.
  if (!IsValid(identifier) || BaseThread::CurrentlyOn(identifier)) return -1;
  ThreadRegistry& registry = g_registry.Get();
  std::lock_guard<std::mutex> hold(registry.start_stop);
  if (!registry.threads[identifier]) return -1;
  // The slot stays filled while the thread drains its queue, so its last tasks may still post to it.
  registry.threads[identifier]->Stop();
  {
    AutoLock hold_lock(registry.lock);
    // Cleared after Stop has drained the queue, so posts fail from here on.
    registry.proxies[identifier] = nullptr;
  }
  registry.threads[identifier].reset();
  return 0;
}

void StartUpMain::StartupBaseLib() {
  ThreadRegistry& registry = g_registry.Get();
  std::lock_guard<std::mutex> hold(registry.start_stop);
  ++registry.startup_count;
}

void StartUpMain::ShutdownBaseLib() {
  ThreadRegistry& registry = g_registry.Get();
  {
    std::lock_guard<std::mutex> hold(registry.start_stop);
    // An extra shutdown with the count at zero does nothing, and only the call that brings the
    // count down to zero goes on.
    if (registry.startup_count == 0 || --registry.startup_count > 0) return;
  }
  // Runs outside the mutex because StopThread takes it. Threads stop from the highest ID down to
  // 0, and a thread that is not running just returns -1.
  for (int id = BaseThread::ID_COUNT - 1; id >= 0; --id) BaseThreadRunner::StopThread(static_cast<BaseThread::ID>(id));
}

}  // namespace base
