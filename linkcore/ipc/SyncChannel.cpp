/*
 * Lets the listener thread block in a synchronous send while still handling unblocking messages,
 * and routes every incoming message on the I/O thread. All contexts made on one thread share a
 * ReceivedSyncMsgQueue found through a thread-local slot. SyncContext::OnMessageReceived hands a
 * reply for the innermost pending send straight to it and holds replies for outer sends in
 * replies_. It queues unblocking messages on the shared queue, which signals the queue's dispatch
 * event and posts a dispatch task. SendWithTimeout pushes a Pending before sending, waits in
 * WaitForReply and then pops; a handler run during the wait may send again, so pending_sends_
 * works as a stack and each Pop retries the held replies.
 */
#include "ipc/SyncChannel.h"

#include <algorithm>
#include <utility>

#include "vpbase/Bind.h"
#include "vpbase/LazyInstance.h"
#include "vpbase/Logging.h"
#include "vpbase/ThreadLocal.h"

namespace IPC {

// One per thread that makes synchronous channels: the unblocking messages waiting to be handled
// on that thread, and the event that wakes a blocked send there to handle them.
class SyncChannel::ReceivedSyncMsgQueue : public base::RefCountedThreadSafe<ReceivedSyncMsgQueue> {
 public:
  // Reuses the queue already in this thread's slot or makes one, and counts one more attached
  // context; DetachContext undoes the count. The slot holds a plain pointer, so the returned
  // reference is what keeps the queue alive. A new queue takes the calling thread's loop as its
  // listener loop, so this must run on the listener thread.
  static base::scoped_refptr<ReceivedSyncMsgQueue> AttachForThread() {
    ReceivedSyncMsgQueue* queue = g_slot.Get().Get();
    if (!queue) {
      queue = new ReceivedSyncMsgQueue();
      g_slot.Get().Set(queue);
    }
    base::scoped_refptr<ReceivedSyncMsgQueue> counted(queue);
    base::AutoLock hold(queue->lock_);
    ++queue->attached_contexts_;
    return counted;
  }

  base::WaitableEvent* dispatch_event() { return &dispatch_event_; }

  // I/O thread.
  void QueueMessage(const Message& message, SyncContext* context) {
    // Only the first message queued since the last dispatch task started posts a new task; later
    // ones ride on that task.
    bool was_task_pending;
    {
      base::AutoLock hold(lock_);
      was_task_pending = task_pending_;
      task_pending_ = true;
      // The entry holds its own copy of the message and a reference to the context, so the context
      // outlives the entry.
      messages_.push_back({ std::make_unique<Message>(message), base::scoped_refptr<SyncContext>(context) });
      ++version_;
    }
    // Wakes a send blocked in WaitForReply on this thread, and the dispatch watcher of a
    // SyncChannel that is not blocked.
    dispatch_event_.Signal();
    if (!was_task_pending) {
      listener_loop_->PostTask(FROM_HERE_WITH_FUNCTION("IPC::SyncChannel::ReceivedSyncMsgQueue::QueueMessage"),
                               base::Bind(&ReceivedSyncMsgQueue::DispatchQueuedTask,
                                          base::scoped_refptr<ReceivedSyncMsgQueue>(this)));
    }
  }

  // Listener thread.
  void DispatchQueued() {
    // Takes one entry at a time under the lock and delivers it with the lock released. A handler
    // may send synchronously and so call back in here through WaitForReply, or queue more, without
    // deadlocking. Returns at once when the queue is empty.
    for (;;) {
      Entry entry;
      {
        base::AutoLock hold(lock_);
        if (messages_.empty()) return;
        entry = std::move(messages_.front());
        messages_.pop_front();
        ++version_;
      }
      entry.context->DeliverMessage(*entry.message);
    }
  }

  // Drops every queued entry for the context, so nothing is delivered to it after ClearListener.
  // When the last context detaches and the slot still points here, the slot is cleared so the next
  // AttachForThread on this thread makes a fresh queue.
  void DetachContext(SyncContext* context) {
    base::AutoLock hold(lock_);
    for (auto it = messages_.begin(); it != messages_.end();) {
      if (it->context.get() == context) {
        it = messages_.erase(it);
        ++version_;
      } else {
        ++it;
      }
    }
    if (--attached_contexts_ == 0 && g_slot.Get().Get() == this) g_slot.Get().Set(nullptr);
  }

 private:
  friend struct base::DefaultRefCountedThreadSafeTraits<ReceivedSyncMsgQueue>;

  struct Entry {
    std::unique_ptr<Message> message;
    base::scoped_refptr<SyncContext> context;
  };

  // Captures the creating thread's loop; DispatchQueuedTask is always posted there.
  ReceivedSyncMsgQueue() : listener_loop_(base::MessageLoopProxy::current()) {}
  ~ReceivedSyncMsgQueue() = default;

  // Clears task_pending_ before draining, so a message queued during the drain posts a task of its
  // own rather than waiting for one that has already started.
  void DispatchQueuedTask() {
    {
      base::AutoLock hold(lock_);
      task_pending_ = false;
    }
    DispatchQueued();
  }

  static base::LazyInstance<base::ThreadLocalPointer<ReceivedSyncMsgQueue>> g_slot;

  base::Lock lock_;
  std::deque<Entry> messages_;  // under lock_
  std::uint32_t version_ = 0;   // under lock_
  bool task_pending_ = false;   // under lock_
  int attached_contexts_ = 0;   // under lock_
  // Manual-reset and initially unsignaled; WaitForReply and SyncChannel::OnEventSignaled reset it
  // themselves before draining.
  base::WaitableEvent dispatch_event_ { true, false };
  base::scoped_refptr<base::MessageLoopProxy> listener_loop_;
};

base::LazyInstance<base::ThreadLocalPointer<SyncChannel::ReceivedSyncMsgQueue>> SyncChannel::ReceivedSyncMsgQueue::g_slot;

SyncChannel::SyncContext::SyncContext(Channel::Listener* listener, base::scoped_refptr<base::MessageLoopProxy> io_loop,
                                      base::WaitableEvent* shutdown_event)
    : Context(listener, std::move(io_loop)),
      received_sync_msgs_(ReceivedSyncMsgQueue::AttachForThread()),
      shutdown_event_(shutdown_event) {}

SyncChannel::SyncContext::~SyncContext() = default;

// Adds the new innermost send at the back. Its own manual-reset event is held by unique_ptr, so
// the pointer TopDoneEvent hands out stays fixed while the deque grows.
void SyncChannel::SyncContext::PushPendingSend(const SyncMessage& request,
                                               std::unique_ptr<MessageReplyDeserializer> deserializer) {
  Pending pending;
  pending.id = SyncMessage::MessageIdOf(request);
  pending.deserializer = std::move(deserializer);
  pending.done_event = std::make_unique<base::WaitableEvent>(true, false);
  base::AutoLock hold(pending_lock_);
  pending_sends_.push_back(std::move(pending));
}

// Requires at least one pending send. Returns the innermost send's result, which stays false
// unless a reply was read successfully. It then asks the I/O thread to retry held replies, since
// one for the send now at the top may already be waiting.
bool SyncChannel::SyncContext::Pop() {
  bool result;
  {
    base::AutoLock hold(pending_lock_);
    result = pending_sends_.back().send_result;
    pending_sends_.pop_back();
  }
  io_loop()->PostTask(FROM_HERE_WITH_FUNCTION("IPC::SyncChannel::SyncContext::Pop"),
                      base::Bind(&SyncContext::DispatchQueuedReplies, base::scoped_refptr<SyncContext>(this)));
  return result;
}

base::WaitableEvent* SyncChannel::SyncContext::TopDoneEvent() {
  base::AutoLock hold(pending_lock_);
  return pending_sends_.back().done_event.get();
}

// Only the innermost send can complete. For example, with sends 4 (outer) and 7 (inner) pending, a
// reply to 4 returns false here and is held. A reply error signals the event but leaves
// send_result false.
bool SyncChannel::SyncContext::TryCompleteSend(const Message& message) {
  base::AutoLock hold(pending_lock_);
  if (pending_sends_.empty()) return false;
  Pending& innermost = pending_sends_.back();
  if (!SyncMessage::IsReplyTo(message, innermost.id)) return false;
  if (!message.IsReplyError()) innermost.send_result = innermost.deserializer->ReadReply(message);
  innermost.done_event->Signal();
  return true;
}

bool SyncChannel::SyncContext::HasPendingSend(std::int32_t message_id) {
  base::AutoLock hold(pending_lock_);
  return std::any_of(pending_sends_.begin(), pending_sends_.end(),
                     [message_id](const Pending& pending) { return pending.id == message_id; });
}

// Completes at most one held reply, because only the innermost send can match. It returns right
// after the erase so the erased iterator is never advanced.
void SyncChannel::SyncContext::DispatchQueuedReplies() {
  for (auto it = replies_.begin(); it != replies_.end(); ++it) {
    if (TryCompleteSend(**it)) {
      replies_.erase(it);
      return;
    }
  }
}

// Signals every pending send without touching its result, so each returns false. The events are
// manual-reset, so outer sends stay signaled until their waits come round.
void SyncChannel::SyncContext::CancelAllSends() {
  base::AutoLock hold(pending_lock_);
  for (Pending& pending : pending_sends_) pending.done_event->Signal();
}

// A time-out ends only the matching send, with result false. If that send has already been popped,
// nothing happens.
void SyncChannel::SyncContext::OnSendTimedOut(std::int32_t message_id) {
  base::AutoLock hold(pending_lock_);
  for (Pending& pending : pending_sends_) {
    if (pending.id == message_id) {
      pending.done_event->Signal();
      return;
    }
  }
}

// Order matters: filters first, then the innermost send's reply, then other replies, then
// unblocking messages for the listener thread, then normal delivery.
bool SyncChannel::SyncContext::OnMessageReceived(const Message& message) {
  if (OfferToFilters(message)) return true;
  if (TryCompleteSend(message)) return true;
  if (message.IsReply()) {
    // A reply for a send further out waits until the inner sends are done; one that no send waits
    // for any more (it timed out or was cancelled) would only pile up.
    if (HasPendingSend(SyncMessage::MessageIdOf(message))) {
      replies_.push_back(std::make_unique<Message>(message));
    } else {
      LOG(WARNING) << "Dropping a reply that no send waits for";
    }
    return true;
  }
  // Queued for the listener thread, where WaitForReply handles them even while a send is blocked.
  if (message.ShouldUnblock()) {
    received_sync_msgs_->QueueMessage(message, this);
    return true;
  }
  OnMessageReceivedNoFilter(message);
  return true;
}

// Cancels first so a blocked listener thread returns false instead of waiting for a reply that
// cannot come.
void SyncChannel::SyncContext::OnChannelError() {
  CancelAllSends();
  shutdown_watcher_.StopWatching();
  Context::OnChannelError();
}

void SyncChannel::SyncContext::OnChannelOpened() {
  {
    // The event belongs to the channel's owner, who may have closed the channel and gone already.
    base::AutoLock hold(shutdown_lock_);
    // While watched, a signal of the owner's shutdown event reaches OnEventSignaled on this
    // context and cancels all sends.
    if (shutdown_event_) shutdown_watcher_.StartWatching(shutdown_event_, this);
  }
  Context::OnChannelOpened();
}

void SyncChannel::SyncContext::OnChannelClosed() {
  CancelAllSends();
  shutdown_watcher_.StopWatching();
  // Held replies can no longer complete anything once the channel is closed.
  replies_.clear();
  Context::OnChannelClosed();
}

// Detaches from the thread queue only once, even if called again. Setting detached_ makes closed()
// true, so later sends fail at once. Nulling shutdown_event_ under the lock keeps OnChannelOpened
// from watching an event whose owner has gone.
void SyncChannel::SyncContext::ClearListener() {
  CancelAllSends();
  if (!detached_) received_sync_msgs_->DetachContext(this);
  detached_ = true;
  {
    base::AutoLock hold(shutdown_lock_);
    shutdown_event_ = nullptr;
  }
  Context::ClearListener();
}

void SyncChannel::SyncContext::OnEventSignaled(base::WaitableEvent*) { CancelAllSends(); }

// Always a client. Watching the dispatch event lets unblocking messages be handled when no send is
// blocked; the task QueueMessage posts also drains the queue, and a second drain finds it empty.
SyncChannel::SyncChannel(const std::string& channel_id, Channel::Listener* listener,
                         base::scoped_refptr<base::MessageLoopProxy> io_loop, base::WaitableEvent* shutdown_event)
    : ChannelProxy(new SyncContext(listener, std::move(io_loop), shutdown_event)) {
  Init(channel_id, Channel::kClientMode);
  dispatch_watcher_.StartWatching(sync_context()->received_sync_msgs()->dispatch_event(), this);
}

// Stops watching before Close so no dispatch callback reaches a channel being destroyed.
SyncChannel::~SyncChannel() {
  dispatch_watcher_.StopWatching();
  Close();
}

bool SyncChannel::Send(Message* message) { return SendWithTimeout(message, kNoTimeout); }

// Messages that are not synchronous pass straight through. A closed context or a signaled shutdown
// event fails the send at once, deleting the message unsent.
bool SyncChannel::SendWithTimeout(Message* message, std::int32_t timeout_ms) {
  if (!message->IsSync()) return ChannelProxy::Send(message);

  // A handler run while waiting may destroy this channel; the context must outlive the wait.
  base::scoped_refptr<SyncContext> context(sync_context());
  if (context->closed() || (context->shutdown_event() && context->shutdown_event()->IsSignaled())) {
    delete message;
    return false;
  }
  auto* request = static_cast<SyncMessage*>(message);
  // Registered before sending, so a reply that arrives at once finds its Pending.
  context->PushPendingSend(*request, request->TakeDeserializer());
  // The id is read while the request is still in hand; the message is not touched after it is
  // handed on.
  std::int32_t message_id = SyncMessage::MessageIdOf(*request);
  ChannelProxy::Send(message);
  // The delayed task holds a reference to the context. If it fires after the send has ended,
  // OnSendTimedOut finds no matching id and does nothing.
  if (timeout_ms != kNoTimeout) {
    context->io_loop()->PostDelayedTask(FROM_HERE_WITH_FUNCTION("IPC::SyncChannel::SendWithTimeout"),
                                        base::Bind(&SyncContext::OnSendTimedOut, context, message_id), timeout_ms);
  }
  WaitForReply(context.get());
  // Reached on a reply, a time-out, a channel failure, a close or a shutdown signal alike; only a
  // successfully read reply makes this true.
  return context->Pop();
}

// Drains messages already queued, then waits; WaitMany returning 1 means the done event. On a
// dispatch wake the event is reset before draining, so a message queued meanwhile signals it
// again. TopDoneEvent is read afresh each round because nested sends run during the drain.
void SyncChannel::WaitForReply(SyncContext* context) {
  ReceivedSyncMsgQueue* queue = context->received_sync_msgs();
  queue->DispatchQueued();
  for (;;) {
    base::WaitableEvent* events[] = { queue->dispatch_event(), context->TopDoneEvent() };
    if (base::WaitableEvent::WaitMany(events, 2) == 1) return;
    queue->dispatch_event()->Reset();
    queue->DispatchQueued();
  }
}

// Resets before draining so messages queued meanwhile signal again, and starts the watcher anew so
// the next signal is seen too.
void SyncChannel::OnEventSignaled(base::WaitableEvent* event) {
  event->Reset();
  dispatch_watcher_.StartWatching(event, this);
  sync_context()->received_sync_msgs()->DispatchQueued();
}

}  // namespace IPC
