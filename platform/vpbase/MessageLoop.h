#pragma once
// A thread's message loop: tasks posted to it run one at a time, in posting order (delayed tasks
// when they are due). MessageLoopForIO also waits on a completion port and runs the I/O handlers
// of the pipes registered with it. A loop belongs to the thread that made it.

#include <cstdint>
#include <deque>
#include <memory>
#include <queue>
#include <vector>

#include "base/WinTypes.h"
#include "vpbase/Callback.h"
#include "vpbase/Location.h"
#include "vpbase/Lock.h"
#include "vpbase/MessagePump.h"
#include "vpbase/MessagePumpForIO.h"
#include "vpbase/PendingTask.h"
#include "vpbase/RefCountedThreadSafe.h"

namespace base {

class MessageLoopProxy;

class MessageLoop : public MessagePump::Delegate {
 public:
  // TYPE_CUSTOM: a pump the loop's owner supplies (a thread that also serves windows).
  enum Type { TYPE_DEFAULT, TYPE_IO, TYPE_CUSTOM };

  explicit MessageLoop(Type type = TYPE_DEFAULT);
  explicit MessageLoop(std::unique_ptr<MessagePump> pump);
  virtual ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // The calling thread's loop, or null.
  static MessageLoop* current();

  // Any thread.
  void PostTask(const Location& from_here, Closure task);
  void PostDelayedTask(const Location& from_here, Closure task, std::int64_t delay_ms);
  template <typename T>
  void DeleteSoon(const Location& from_here, const T* object) {
    DeleteSoonInternal(from_here, [](const void* p) { delete static_cast<const T*>(p); }, object);
  }
  void DeleteSoonInternal(const Location& from_here, void (*deleter)(const void*), const void* object);

  // Loop thread.
  void Run();
  // Ends Run once no task is queued any more: every task posted before still runs.
  void QuitWhenIdle();

  Type type() const { return type_; }
  scoped_refptr<MessageLoopProxy> message_loop_proxy() const;

 protected:
  MessagePump* pump() const { return pump_.get(); }

 private:
  friend class MessageLoopProxy;

  bool DoWork() override;
  bool DoDelayedWork(TimeTicks* next_delayed_work_time) override;
  bool DoIdleWork() override;

  void AddToIncomingQueue(PendingTask task);
  void ReloadWorkQueue();
  void RunTask(PendingTask& task);
  void DeletePendingTasks();

  const Type type_;
  std::unique_ptr<MessagePump> pump_;
  scoped_refptr<MessageLoopProxy> proxy_;

  Lock incoming_lock_;
  std::deque<PendingTask> incoming_queue_;  // under incoming_lock_
  int next_sequence_num_ = 0;               // under incoming_lock_

  // Loop thread only.
  std::deque<PendingTask> work_queue_;
  std::priority_queue<PendingTask> delayed_queue_;
  bool quit_when_idle_ = false;
};

class MessageLoopForIO : public MessageLoop {
 public:
  using IOHandler = MessagePumpForIO::IOHandler;
  using IOContext = MessagePumpForIO::IOContext;

  MessageLoopForIO() : MessageLoop(TYPE_IO) {}

  // The calling thread's loop when it is an I/O loop, else null.
  static MessageLoopForIO* current();

  // Completions of overlapped operations on the handle then reach the handler on this thread.
  void RegisterIOHandler(HANDLE file, IOHandler* handler);
  // Runs completions until one for the handler (any handler when null) has run; false on time-out.
  bool WaitForIOCompletion(DWORD timeout_ms, IOHandler* filter);

 private:
  MessagePumpForIO* pump_io() const { return static_cast<MessagePumpForIO*>(pump()); }
};

}  // namespace base
