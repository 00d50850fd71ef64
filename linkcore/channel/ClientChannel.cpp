/*
 * Connecting creates a synchronous channel on the IPC I/O thread's loop and asks the server for
 * this client's id. Only after that does it add a synchronous filter and mark itself connected.
 * Sends use the channel directly on the creator loop and the filter on other threads. A channel
 * error posts the close back to the creator loop, holding a reference so the object outlives the
 * task.
 */
#include "channel/ClientChannel.h"

#include "channel/ControlMessages.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"

ClientChannel::~ClientChannel() {
  // Sends through the filter may still be waiting on the shutdown event.
  shutdown_event_.Signal();
}

bool ClientChannel::Connect(const std::string& name) { return Connect(name, IPC::SyncChannel::kNoTimeout); }

bool ClientChannel::Connect(const std::string& name, std::int32_t timeout_ms) {
  if (name.empty()) return false;
  // A second connect succeeds only for the same name; it never reconnects.
  if (connected_) return name == name_;
  creator_loop_ = base::MessageLoopProxy::current();
  if (!creator_loop_) return false;
  name_ = name;
  channel_ = std::make_unique<IPC::SyncChannel>(
      name, this, base::BaseThread::GetMessageLoopProxyForThread(base::BaseThread::IPC_IO_THREAD), &shutdown_event_);
  int id = -1;
  // The query's reply fills id; -1 here means no usable answer, and the half-made channel is
  // closed again.
  bool answered = channel_->pipe_created() && channel_->SendWithTimeout(new ChannelMsg_ClientQueryId(&id), timeout_ms);
  if (!answered || id == -1) {
    Close();
    return false;
  }
  id_ = id;
  sync_filter_ = base::MakeRefCounted<IPC::SyncMessageFilter>(&shutdown_event_);
  channel_->AddFilter(sync_filter_.get());
  connected_ = true;
  return true;
}

bool ClientChannel::Send(IPC::Message* message) { return SendWithTimeout(message, IPC::SyncChannel::kNoTimeout); }

bool ClientChannel::SendWithTimeout(IPC::Message* message, std::int32_t timeout_ms) {
  if (!channel_) {
    delete message;
    return false;
  }
  // Only on the creator loop can the channel wait with timeout_ms; the filter's send elsewhere
  // does not use it.
  if (creator_loop_->BelongsToCurrentThread()) return channel_->SendWithTimeout(message, timeout_ms);
  if (!sync_filter_) {
    delete message;
    return false;
  }
  return sync_filter_->Send(message);
}

void ClientChannel::OnChannelError() {
  if (!creator_loop_) return;
  creator_loop_->PostTask(FROM_HERE_WITH_FUNCTION("ClientChannel::OnChannelError"),
                          base::Bind(&ClientChannel::CloseImpl, base::scoped_refptr<ClientChannel>(this)));
}

bool ClientChannel::Close() {
  CloseImpl();
  return true;
}

void ClientChannel::CloseImpl() {
  // Signalling wakes any sends blocked in the filter before the channel goes away.
  if (connected_) shutdown_event_.Signal();
  if (channel_) {
    std::unique_ptr<IPC::SyncChannel> channel = std::move(channel_);
    if (sync_filter_) channel->RemoveFilter(sync_filter_.get());
    channel->Close();
    // Off the creator loop the channel is handed to that loop for deletion; on it, the unique_ptr
    // deletes it at the end of this block.
    if (creator_loop_ && !creator_loop_->BelongsToCurrentThread()) {
      creator_loop_->DeleteSoon(FROM_HERE_WITH_FUNCTION("ClientChannel::CloseImpl"), channel.release());
    }
  }
  connected_ = false;
}

void ClientChannel::AddFilter(IPC::ChannelProxy::MessageFilter* filter) {
  if (channel_) channel_->AddFilter(filter);
}

void ClientChannel::RemoveFilter(IPC::ChannelProxy::MessageFilter* filter) {
  if (channel_) channel_->RemoveFilter(filter);
}
