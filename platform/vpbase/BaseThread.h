#pragma once
// The process's numbered threads, each with its own message loop. linkcore owns 0, 2 and 3, webpane
// 1 and modhost 4. Tasks posted to one thread run one at a time in posting order. The registry
// exists once per process, however many libraries use it.

#include <cstdint>
#include <functional>
#include <memory>

#include "vpbase/Callback.h"
#include "vpbase/Location.h"
#include "vpbase/MessageLoopProxy.h"
#include "vpbase/MessagePump.h"
#include "vpbase/RefCountedThreadSafe.h"

namespace base {

class BaseThread {
 public:
  enum ID {
    IPC_CONTROL_THREAD = 0,
    WEB_BROWSER_THREAD = 1,
    IPC_IO_THREAD = 2,  // an I/O loop: pipes are registered with it and their completions run on it
    IPC_CALLBACK_THREAD = 3,
    PLUGIN_SERVICE_THREAD = 4,
    ID_COUNT
  };

  // False (and the closure freed) when the thread is not running.
  static bool PostTask(ID identifier, const Location& from_here, Closure task);
  static bool PostDelayedTask(ID identifier, const Location& from_here, Closure task, std::int64_t delay_ms);
  // Also waits until the closure has run; true only when it ran within timeout_ms (-1: no limit).
  // A closure that misses the time still runs later, so it must write only into what it owns.
  // Called on the thread itself, the closure runs at once.
  static bool PostWaitableTask(ID identifier, const Location& from_here, Closure task, std::int64_t timeout_ms);

  template <typename T>
  static bool DeleteSoon(ID identifier, const Location& from_here, const T* object) {
    scoped_refptr<MessageLoopProxy> proxy = GetMessageLoopProxyForThread(identifier);
    return proxy && proxy->DeleteSoon(from_here, object);
  }

  static bool CurrentlyOn(ID identifier);
  // Null when the thread is not running.
  static scoped_refptr<MessageLoopProxy> GetMessageLoopProxyForThread(ID identifier);
};

class BaseThreadRunner {
 public:
  // 0 on success (also when already running), -1 on failure.
  static int StartThread(BaseThread::ID identifier);
  // The thread's owner may give it a pump of its own (a thread that also serves windows): the
  // factory runs on the new thread, before any task; a null pump fails the start. A thread that
  // already runs keeps the pump it has.
  static int StartThread(BaseThread::ID identifier, std::function<std::unique_ptr<MessagePump>()> pump);
  // Runs the tasks already queued, then ends the thread. 0, or -1 when it was not running or the
  // call comes from the thread itself.
  static int StopThread(BaseThread::ID identifier);
};

class StartUpMain {
 public:
  // Counted: the last ShutdownBaseLib stops every numbered thread still running.
  static void StartupBaseLib();
  static void ShutdownBaseLib();
};

}  // namespace base
