#include "vpbase/MessageLoopProxy.h"

#include <utility>

#include "vpbase/Bind.h"
#include "vpbase/MessageLoop.h"

namespace base {

scoped_refptr<MessageLoopProxy> MessageLoopProxy::current() {
  MessageLoop* loop = MessageLoop::current();
  return loop ? loop->message_loop_proxy() : nullptr;
}

bool MessageLoopProxy::PostTask(const Location& from_here, Closure task) {
  return PostDelayedTask(from_here, std::move(task), 0);
}

bool MessageLoopProxy::PostDelayedTask(const Location& from_here, Closure task, std::int64_t delay_ms) {
  {
    AutoLock hold(lock_);
    if (target_) {
      target_->PostDelayedTask(from_here, std::move(task), delay_ms);
      return true;
    }
  }
  // The task dies here, outside the lock, since its destruction may post again.
  return false;
}

bool MessageLoopProxy::BelongsToCurrentThread() {
  AutoLock hold(lock_);
  return target_ && target_ == MessageLoop::current();
}

bool MessageLoopProxy::DeleteSoonInternal(const Location& from_here, void (*deleter)(const void*), const void* object) {
  return PostTask(from_here, Bind(deleter, object));
}

void MessageLoopProxy::WillDestroyCurrentMessageLoop() {
  AutoLock hold(lock_);
  target_ = nullptr;
}

}  // namespace base
