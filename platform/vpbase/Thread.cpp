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

bool Thread::StartWithType(MessageLoop::Type type) {
  if (IsRunning()) return true;
  WaitableEvent started(true, false);
  try {
    thread_ = std::thread(&Thread::ThreadMain, this, type, &started);
  } catch (const std::system_error& error) {
    LOG(ERROR) << "cannot start thread " << name_ << ": " << error.what();
    return false;
  }
  started.Wait();
  return true;
}

void Thread::Stop() {
  if (!IsRunning()) return;
  proxy_->PostTask(FROM_HERE, Bind(&QuitWhenIdle));
  thread_.join();
  proxy_ = nullptr;
}

void Thread::ThreadMain(MessageLoop::Type type, WaitableEvent* started) {
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  std::unique_ptr<MessageLoop> loop;
  if (type == MessageLoop::TYPE_IO) {
    loop = std::make_unique<MessageLoopForIO>();
  } else {
    loop = std::make_unique<MessageLoop>(type);
  }
  proxy_ = loop->message_loop_proxy();
  started->Signal();
  loop->Run();
}

}  // namespace base
