/*
 * Lets any thread but the I/O thread send on a channel and wait there for a synchronous reply.
 * Send posts ForwardOnIoThread to the I/O loop recorded by OnAttached. For a sync request it first
 * puts a PendingSend from its own stack frame into pending_ and waits on that send's event.
 * OnMessageReceived on the I/O thread matches replies by id, stores the result and signals. A
 * channel error, closing, or forwarding with no channel signals every waiter, so each returns
 * false. Until OnAttached runs, io_loop_ is null and every Send fails.
 */
#include "ipc/SyncMessageFilter.h"

#include "vpbase/Bind.h"

namespace IPC {

SyncMessageFilter::SyncMessageFilter(base::WaitableEvent* shutdown_event) : shutdown_event_(shutdown_event) {}

SyncMessageFilter::~SyncMessageFilter() = default;

// io_loop_ is written under the lock because sending threads read it.
void SyncMessageFilter::OnAttached(Channel* channel) {
  channel_ = channel;
  base::AutoLock hold(lock_);
  io_loop_ = base::MessageLoopProxy::current();
}

void SyncMessageFilter::OnChannelError() {
  channel_ = nullptr;
  SignalAllPending();
}

void SyncMessageFilter::OnClosing() {
  channel_ = nullptr;
  SignalAllPending();
}

bool SyncMessageFilter::OnMessageReceived(const Message& message) {
  // Every message of a channel passes here; only replies can be what a sender waits for.
  if (!message.IsReply()) return false;
  base::AutoLock hold(lock_);
  for (PendingSend* pending : pending_) {
    if (!SyncMessage::IsReplyTo(message, pending->id)) continue;
    if (!message.IsReplyError()) pending->send_result = pending->deserializer->ReadReply(message);
    pending->done_event->Signal();
    return true;
  }
  return false;
}

// Once the channel is gone a sync request can never be answered, so every waiter is released. The
// message is deleted when it leaves scope.
void SyncMessageFilter::ForwardOnIoThread(std::unique_ptr<Message> message) {
  if (channel_) {
    channel_->Send(message.release());
    return;
  }
  if (message->IsSync()) SignalAllPending();
}

void SyncMessageFilter::SignalAllPending() {
  base::AutoLock hold(lock_);
  for (PendingSend* pending : pending_) pending->done_event->Signal();
}

bool SyncMessageFilter::Send(Message* message) {
  // From here the closure owns the message; if the closure is dropped without running, the message
  // goes with it.
  std::unique_ptr<Message> owned(message);
  base::Closure forward = base::Bind(&SyncMessageFilter::ForwardOnIoThread, base::scoped_refptr<SyncMessageFilter>(this),
                                     base::Passed(std::move(owned)));
  base::scoped_refptr<base::MessageLoopProxy> io_loop;
  if (!message->IsSync()) {
    {
      base::AutoLock hold(lock_);
      io_loop = io_loop_;
    }
    return io_loop && io_loop->PostTask(FROM_HERE_WITH_FUNCTION("IPC::SyncMessageFilter::Send"), std::move(forward));
  }

  // The event and the PendingSend live on this stack frame, so they must leave pending_ before
  // Send returns.
  base::WaitableEvent done_event(true, false);
  PendingSend pending;
  pending.id = SyncMessage::MessageIdOf(*message);
  pending.deserializer = static_cast<SyncMessage*>(message)->TakeDeserializer();
  pending.done_event = &done_event;
  {
    base::AutoLock hold(lock_);
    // Not attached yet: fails without registering or waiting.
    if (!io_loop_) return false;
    io_loop = io_loop_;
    pending_.insert(&pending);
  }
  // If the task cannot be posted the request never leaves, so the send's own event is signaled and
  // the wait ends at once with false.
  if (!io_loop->PostTask(FROM_HERE_WITH_FUNCTION("IPC::SyncMessageFilter::Send"), std::move(forward))) {
    done_event.Signal();
  }
  base::WaitableEvent* events[] = { shutdown_event_, &done_event };
  base::WaitableEvent::WaitMany(events, 2);
  base::AutoLock hold(lock_);
  // Removed under the lock so the I/O thread cannot be using the frame's PendingSend as it goes
  // out of scope.
  pending_.erase(&pending);
  return pending.send_result;
}

}  // namespace IPC
