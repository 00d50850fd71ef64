/*
 * Implements waitable events on a shared, ref-counted kernel that holds the signaled bit and a
 * queue of waiters under one lock. A waiting thread queues a SyncWaiter from its own stack and
 * sleeps on that waiter's own mutex and condition variable. With the kernel lock held, Signal
 * fires queued waiters. Fire accepts only once, so a waiter that timed out, or was already fired
 * by another event in WaitMany, refuses, and the signal moves on or stays with the event.
 * SignalAll, SignalOne, Enqueue and Dequeue expect the kernel lock to be held.
 */
#include "vpbase/WaitableEvent.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace base {
namespace {

// The wait slot of one blocked thread. Its own mutex guards fired_ and signaling_event_, apart
// from any kernel lock.
class SyncWaiter final : public WaitableEvent::Waiter {
 public:
  // Only the first firing, by a signaler or by its own time-out, is accepted; later calls return
  // false so SignalOne tries the next waiter.
  bool Fire(WaitableEvent* signaling_event) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (fired_) return false;
    fired_ = true;
    signaling_event_ = signaling_event;
    condition_.notify_all();
    return true;
  }
  // The tag is the waiter's own address, so Dequeue(&waiter, &waiter) matches only this object.
  bool Compare(void* tag) override { return tag == this; }

  // Waits until fired or the deadline passes; an expired waiter is marked fired so that nobody
  // hands it a signal afterwards. Returns whether it was fired by an event.
  bool WaitUntil(const std::chrono::steady_clock::time_point* deadline) {
    std::unique_lock<std::mutex> hold(mutex_);
    if (deadline) {
      condition_.wait_until(hold, *deadline, [this] { return fired_; });
    } else {
      condition_.wait(hold, [this] { return fired_; });
    }
    // Only Fire sets signaling_event_, so a non-null value means a real signal won against the
    // deadline.
    if (fired_ && signaling_event_) return true;
    fired_ = true;
    return false;
  }

  WaitableEvent* signaling_event() {
    std::lock_guard<std::mutex> hold(mutex_);
    return signaling_event_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool fired_ = false;
  WaitableEvent* signaling_event_ = nullptr;
};

}  // namespace

// Both the pointer and the tag must match, and at most one entry is removed. A waiter already
// popped by SignalOne or cleared by SignalAll is not found.
bool WaitableEvent::Kernel::Dequeue(Waiter* waiter, void* tag) {
  for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
    if (*it == waiter && (*it)->Compare(tag)) {
      waiters_.erase(it);
      return true;
    }
  }
  return false;
}

WaitableEvent::WaitableEvent(bool manual_reset, bool initially_signaled)
    : kernel_(MakeRefCounted<Kernel>(manual_reset, initially_signaled)) {}

WaitableEvent::~WaitableEvent() = default;

void WaitableEvent::Reset() {
  AutoLock hold(kernel_->lock_);
  kernel_->signaled_ = false;
}

// A signaled event ignores the call. Manual reset fires every waiter and stays signaled. Automatic
// reset stays signaled only when no queued waiter accepts, for example when the queue is empty or
// the only waiter has timed out.
void WaitableEvent::Signal() {
  AutoLock hold(kernel_->lock_);
  if (kernel_->signaled_) return;
  if (kernel_->manual_reset_) {
    SignalAll();
    kernel_->signaled_ = true;
  } else if (!SignalOne()) {
    kernel_->signaled_ = true;
  }
}

bool WaitableEvent::IsSignaled() {
  AutoLock hold(kernel_->lock_);
  bool result = kernel_->signaled_;
  // For automatic reset, reading true consumes the signal, as a successful wait would.
  if (result && !kernel_->manual_reset_) kernel_->signaled_ = false;
  return result;
}

void WaitableEvent::Wait() { TimedWait(-1); }

bool WaitableEvent::TimedWait(std::int64_t milliseconds) {
  // A negative time becomes 0 here, but such a wait is then given no deadline at all.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
  SyncWaiter waiter;
  {
    AutoLock hold(kernel_->lock_);
    // Already signaled: returns without queuing and, for automatic reset, takes the signal.
    if (kernel_->signaled_) {
      if (!kernel_->manual_reset_) kernel_->signaled_ = false;
      return true;
    }
    Enqueue(&waiter);
  }
  bool fired = waiter.WaitUntil(milliseconds < 0 ? nullptr : &deadline);
  // Taking the lock also waits for a signaler still inside Signal: the event may be destroyed as
  // soon as this returns.
  AutoLock hold(kernel_->lock_);
  // After a time-out: a signal that raced it was refused by the waiter and stays with the event.
  if (!fired) kernel_->Dequeue(&waiter, &waiter);
  return fired;
}

std::size_t WaitableEvent::WaitMany(WaitableEvent** events, std::size_t count) {
  // Kernels are locked in address order so that two WaitMany calls never deadlock.
  std::vector<std::pair<Kernel*, std::size_t>> order;
  for (std::size_t i = 0; i < count; ++i) order.emplace_back(events[i]->kernel_.get(), i);
  std::sort(order.begin(), order.end());
  auto lock_all = [&] {
    Kernel* last = nullptr;
    for (auto& entry : order) {
      if (entry.first != last) entry.first->lock_.Acquire();
      last = entry.first;
    }
  };
  auto unlock_all = [&] {
    Kernel* last = nullptr;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      if (it->first != last) it->first->lock_.Release();
      last = it->first;
    }
  };

  SyncWaiter waiter;
  lock_all();
  // Checked in caller order, so when several are already signaled the lowest index wins and only
  // its signal is taken.
  for (std::size_t i = 0; i < count; ++i) {
    Kernel* kernel = events[i]->kernel_.get();
    if (kernel->signaled_) {
      if (!kernel->manual_reset_) kernel->signaled_ = false;
      unlock_all();
      return i;
    }
  }
  // One waiter sits on every event. The first Fire wins and the others are refused, so their
  // signals stay with their events.
  for (std::size_t i = 0; i < count; ++i) events[i]->Enqueue(&waiter);
  unlock_all();

  waiter.WaitUntil(nullptr);

  lock_all();
  // The waiter is taken off every queue before it leaves the stack.
  for (std::size_t i = 0; i < count; ++i) events[i]->kernel_->Dequeue(&waiter, &waiter);
  unlock_all();

  WaitableEvent* signaled = waiter.signaling_event();
  for (std::size_t i = 0; i < count; ++i) {
    if (events[i] == signaled) return i;
  }
  return 0;
}

bool WaitableEvent::SignalAll() {
  bool signaled_any = false;
  for (Waiter* waiter : kernel_->waiters_) signaled_any |= waiter->Fire(this);
  kernel_->waiters_.clear();
  return signaled_any;
}

// Refusing waiters are popped and dropped as well.
bool WaitableEvent::SignalOne() {
  while (!kernel_->waiters_.empty()) {
    Waiter* waiter = kernel_->waiters_.front();
    kernel_->waiters_.pop_front();
    if (waiter->Fire(this)) return true;
  }
  return false;
}

void WaitableEvent::Enqueue(Waiter* waiter) { kernel_->waiters_.push_back(waiter); }

}  // namespace base
