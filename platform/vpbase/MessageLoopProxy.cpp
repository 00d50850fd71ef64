#include "vpbase/MessageLoopProxy.h"

#include <mutex>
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
    std::shared_lock<std::shared_mutex> hold(lock_);
    if (MessageLoop* target = target_.load()) {
      target->PostDelayedTask(from_here, std::move(task), delay_ms);
      return true;
    }
  }
  // The task dies here, outside the lock, since its destruction may post again.
  return false;
}

// Only the loop's own thread ends it, so no lock is needed to see whether this is that thread.
bool MessageLoopProxy::BelongsToCurrentThread() {
  MessageLoop* current = MessageLoop::current();
  return current && target_.load() == current;
}

bool MessageLoopProxy::DeleteSoonInternal(const Location& from_here, void (*deleter)(const void*), const void* object) {
  return PostTask(from_here, Bind(deleter, object));
}

void MessageLoopProxy::WillDestroyCurrentMessageLoop() {
  std::unique_lock<std::shared_mutex> hold(lock_);
  target_.store(nullptr);
}

}  // namespace base
