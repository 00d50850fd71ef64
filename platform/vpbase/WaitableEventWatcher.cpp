/*
 * Delivers an event's signal to a delegate as a task on the message loop of the thread that
 * started the watch. StartWatching posts Deliver at once when the event is already signaled.
 * Otherwise it queues a heap AsyncWaiter on the event's kernel, and Signal fires that waiter,
 * which posts Deliver and deletes itself. A shared flag, set by StopWatching, stops both a pending
 * fire and an already posted Deliver from reaching the delegate.
 */
#include "vpbase/WaitableEventWatcher.h"

#include <atomic>

#include "vpbase/Bind.h"
#include "vpbase/Location.h"

namespace base {

class WaitableEventWatcher::Flag : public RefCountedThreadSafe<Flag> {
 public:
  void Set() { value_.store(true); }
  bool value() const { return value_.load(); }

 private:
  friend struct DefaultRefCountedThreadSafeTraits<Flag>;
  ~Flag() = default;
  std::atomic<bool> value_ { false };
};

// Queued on the event's kernel; when fired it posts the delivery and deletes itself.
class WaitableEventWatcher::AsyncWaiter final : public WaitableEvent::Waiter {
 public:
  AsyncWaiter(scoped_refptr<MessageLoopProxy> loop, Closure delivery, Flag* cancel_flag)
      : loop_(std::move(loop)), delivery_(std::move(delivery)), cancel_flag_(cancel_flag) {}

  // Always accepts. The delete runs under the kernel lock, after which StopWatching's Dequeue
  // cannot find it.
  bool Fire(WaitableEvent*) override {
    if (!cancel_flag_->value()) loop_->PostTask(FROM_HERE, std::move(delivery_));
    delete this;
    return true;
  }
  // Matched by its cancel flag, so StopWatching finds it by waiter pointer and flag together.
  bool Compare(void* tag) override { return tag == cancel_flag_.get(); }

 private:
  scoped_refptr<MessageLoopProxy> loop_;
  Closure delivery_;
  scoped_refptr<Flag> cancel_flag_;
};

WaitableEventWatcher::WaitableEventWatcher() = default;

WaitableEventWatcher::~WaitableEventWatcher() { StopWatching(); }

bool WaitableEventWatcher::StartWatching(WaitableEvent* event, Delegate* delegate) {
  scoped_refptr<MessageLoopProxy> loop = MessageLoopProxy::current();
  if (!loop) return false;
  StopWatching();
  cancel_flag_ = MakeRefCounted<Flag>();
  event_ = event;
  // Holding the kernel keeps its lock usable in StopWatching even after the event object is
  // destroyed.
  kernel_ = event->kernel_;
  Closure delivery = Bind(&WaitableEventWatcher::Deliver, cancel_flag_, this, delegate, event);

  AutoLock hold(kernel_->lock_);
  if (kernel_->signaled_) {
    if (!kernel_->manual_reset_) kernel_->signaled_ = false;
    loop->PostTask(FROM_HERE, std::move(delivery));
    return true;
  }
  // waiter_ records the queued waiter so that StopWatching can find it and delete it if it never
  // fired.
  waiter_ = new AsyncWaiter(loop, std::move(delivery), cancel_flag_.get());
  event->Enqueue(waiter_);
  return true;
}

void WaitableEventWatcher::StopWatching() {
  if (!cancel_flag_) return;
  cancel_flag_->Set();
  {
    AutoLock hold(kernel_->lock_);
    // Still queued: it never fired, so it is ours to delete. Otherwise it deleted itself.
    if (waiter_ && kernel_->Dequeue(waiter_, cancel_flag_.get())) delete waiter_;
  }
  waiter_ = nullptr;
  cancel_flag_ = nullptr;
  kernel_ = nullptr;
  event_ = nullptr;
}

void WaitableEventWatcher::Deliver(scoped_refptr<Flag> flag, WaitableEventWatcher* watcher, Delegate* delegate,
                                   WaitableEvent* event) {
  // Set when the watch was stopped after this task was posted; the delegate is then not called.
  if (flag->value()) return;
  // The watch is over: the delegate may start a new one.
  watcher->waiter_ = nullptr;
  watcher->cancel_flag_ = nullptr;
  watcher->kernel_ = nullptr;
  watcher->event_ = nullptr;
  delegate->OnEventSignaled(event);
}

}  // namespace base
