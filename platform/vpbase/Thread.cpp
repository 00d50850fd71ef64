/*
 * Starts a std::thread that builds its message loop and publishes the loop's proxy. Start blocks
 * until that is done or the pump factory fails. Stop posts a quit behind the queued tasks and
 * joins the thread.
 */
#include "vpbase/Thread.h"

#include <pthread.h>

#include <system_error>

#include "vpbase/Bind.h"
#include "vpbase/Logging.h"
#include "vpbase/WaitableEvent.h"

namespace base {
namespace {

void QuitWhenIdle() { MessageLoop::current()->QuitWhenIdle(); }

}  // namespace

Thread::Thread(std::string name) : name_(std::move(name)) {}

Thread::~Thread() { Stop(); }

bool Thread::StartWithType(MessageLoop::Type type) { return Start(type, nullptr); }

bool Thread::StartWithPump(PumpFactory factory) {
  if (!factory) return false;
  return Start(MessageLoop::TYPE_CUSTOM, std::move(factory));
}

bool Thread::Start(MessageLoop::Type type, PumpFactory factory) {
  if (IsRunning()) return true;
  WaitableEvent started(true, false);
  bool made = false;
  try {
    // The factory is passed by reference. This is safe because ThreadMain only uses it before it
    // signals started, and Start waits for that signal.
    thread_ = std::thread(&Thread::ThreadMain, this, type, std::cref(factory), &made, &started);
  } catch (const std::system_error& error) {
    LOG(ERROR) << "cannot start thread " << name_ << ": " << error.what();
    return false;
  }
  // After the wait, made and proxy_ have been written by the new thread.
  started.Wait();
  if (!made) {
    // The thread has already returned without a loop, so the join is quick.
    thread_.join();
    LOG(ERROR) << "cannot start thread " << name_ << ": its message pump was not made";
    return false;
  }
  return true;
}

void Thread::Stop() {
  if (!IsRunning()) return;
  // QuitWhenIdle runs on the loop thread as a posted task, so every task posted before it runs
  // first.
  proxy_->PostTask(FROM_HERE, Bind(&QuitWhenIdle));
  thread_.join();
  proxy_ = nullptr;
}

void Thread::ThreadMain(MessageLoop::Type type, const PumpFactory& factory, bool* made, WaitableEvent* started) {
  // Linux limits thread names to 15 characters plus the terminator.
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  std::unique_ptr<MessageLoop> loop;
  if (type == MessageLoop::TYPE_IO) {
    loop = std::make_unique<MessageLoopForIO>();
  } else if (type == MessageLoop::TYPE_CUSTOM) {
    std::unique_ptr<MessagePump> pump = factory();
    if (!pump) {
      started->Signal();
      return;
    }
    loop = std::make_unique<MessageLoop>(std::move(pump));
  } else {
    loop = std::make_unique<MessageLoop>(type);
  }
  proxy_ = loop->message_loop_proxy();
  *made = true;
  started->Signal();
  loop->Run();
}

}  // namespace base
