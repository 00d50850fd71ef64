#include "ipc/ChannelProxy.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "vpbase/Bind.h"
#include "vpbase/Logging.h"

namespace IPC {
void ChannelProxy::MessageFilterTraits::Destruct(const MessageFilter* filter) { filter->DestroySelf(); }

ChannelProxy::Context::Context(Channel::Listener* listener, base::scoped_refptr<base::MessageLoopProxy> io_loop)
    : listener_loop_(base::MessageLoopProxy::current()), listener_(listener), io_loop_(std::move(io_loop)) {}

ChannelProxy::Context::~Context() { delete channel_; }

bool ChannelProxy::Context::CreateChannel(const std::string& channel_id, Channel::Mode mode) {
  channel_id_ = channel_id;
  channel_ = new Channel(channel_id, mode, this);
  return channel_->IsOpen();
}

void ChannelProxy::Context::OnChannelOpened() {
  AddRef();  // released by OnChannelClosed
  if (!channel_ || !channel_->Connect()) {
    // Filters added before now must hear of the failure too (a listening host reopens from there).
    InstallPendingFilters();
    OnChannelError();
    return;
  }
  for (auto& filter : filters_) filter->OnAttached(channel_);
}

bool ChannelProxy::Context::OfferToFilters(const Message& message) {
  // A filter added before this message was read must see it, even when the task that installs it
  // has not run yet: the I/O loop takes its completions and its tasks in turns, so a message that
  // arrived later than the task was posted can still come first. A client's worker filter is added
  // before its id is known to anyone, and the messages sent to that id must all reach it.
  if (filters_pending_.load(std::memory_order_acquire)) InstallPendingFilters();
  for (auto& filter : filters_) {
    if (filter->OnMessageReceived(message)) return true;
  }
  return false;
}

bool ChannelProxy::Context::OnMessageReceived(const Message& message) {
  if (!OfferToFilters(message)) OnMessageReceivedNoFilter(message);
  return true;
}

void ChannelProxy::Context::OnMessageReceivedNoFilter(const Message& message) {
  listener_loop_->PostTask(FROM_HERE_WITH_FUNCTION("IPC::ChannelProxy::Context::OnMessageReceivedNoFilter"),
                           base::Bind(&Context::DeliverCopy, base::scoped_refptr<Context>(this),
                                      base::Owned(new Message(message))));
}

void ChannelProxy::Context::OnChannelConnected(std::int32_t) {
  InstallPendingFilters();
  peer_pid_ = channel_ ? channel_->PeerPid() : 0;
  for (auto& filter : filters_) filter->OnChannelConnected(peer_pid_);
  listener_loop_->PostTask(FROM_HERE_WITH_FUNCTION("IPC::ChannelProxy::Context::OnChannelConnected"),
                           base::Bind(&Context::DeliverConnected, base::scoped_refptr<Context>(this)));
}

void ChannelProxy::Context::OnChannelError() {
  // As for messages: a filter added before the error was seen must hear of it, even when the task
  // that installs it has not run yet (a client's worker filter reports its server's end).
  if (filters_pending_.load(std::memory_order_acquire)) InstallPendingFilters();
  for (auto& filter : filters_) filter->OnChannelError();
  listener_loop_->PostTask(FROM_HERE_WITH_FUNCTION("IPC::ChannelProxy::Context::OnChannelError"),
                           base::Bind(&Context::DeliverError, base::scoped_refptr<Context>(this)));
}

void ChannelProxy::Context::OnChannelClosed() {
  if (!channel_) return;
  for (auto& filter : filters_) {
    filter->OnClosing();
    filter->OnDetached();
  }
  filters_.clear();
  delete channel_;
  channel_ = nullptr;
  Release();  // the reference taken by OnChannelOpened; may destroy this context
}

void ChannelProxy::Context::ClearListener() {
  std::unique_lock<std::mutex> hold(listener_lock_);
  listener_ = nullptr;
  // On the listener thread a call under way is our own caller's (a listener closing its channel).
  if (listener_loop_ && listener_loop_->BelongsToCurrentThread()) return;
  listener_calls_ended_.wait(hold, [this] { return listener_calls_ == 0; });
}

template <typename Call>
void ChannelProxy::Context::CallListener(Call call) {
  Channel::Listener* listener = nullptr;
  {
    std::lock_guard<std::mutex> hold(listener_lock_);
    if (!listener_) return;
    listener = listener_;
    ++listener_calls_;
  }
  call(listener);
  std::lock_guard<std::mutex> hold(listener_lock_);
  if (--listener_calls_ == 0) listener_calls_ended_.notify_all();
}

void ChannelProxy::Context::SendOnIoThread(Message* message, bool more_follow) {
  if (!channel_) {
    delete message;
    OnChannelClosed();
    return;
  }
  if (!(more_follow ? channel_->Queue(message) : channel_->Send(message))) OnChannelError();
}

void ChannelProxy::Context::QueueSend(std::unique_ptr<Message> message) {
  outgoing_.Push(std::move(message), [this] {
    return io_loop_->PostTask(FROM_HERE_WITH_FUNCTION("IPC::ChannelProxy::Send"),
                              base::Bind(&Context::SendQueued, base::scoped_refptr<Context>(this)));
  });
}

void ChannelProxy::Context::SendQueued() {
  outgoing_.Take(&sending_);
  for (std::size_t i = 0; i < sending_.size(); ++i) SendOnIoThread(sending_[i].release(), i + 1 < sending_.size());
  sending_.clear();
}

void ChannelProxy::Context::AddFilter(MessageFilter* filter) {
  base::AutoLock hold(pending_filters_lock_);
  pending_filters_.emplace_back(filter);
  filters_pending_.store(true, std::memory_order_release);
  io_loop_->PostTask(FROM_HERE_WITH_FUNCTION("IPC::ChannelProxy::Context::AddFilter"),
                     base::Bind(&Context::InstallPendingFilters, base::scoped_refptr<Context>(this)));
}

void ChannelProxy::Context::InstallPendingFilters() {
  std::vector<base::scoped_refptr<MessageFilter>> installing;
  {
    base::AutoLock hold(pending_filters_lock_);
    installing.swap(pending_filters_);
    filters_pending_.store(false, std::memory_order_relaxed);
  }
  for (auto& filter : installing) {
    filters_.push_back(filter);
    if (channel_) filter->OnAttached(channel_);
    if (peer_pid_ != 0) filter->OnChannelConnected(peer_pid_);
  }
}

void ChannelProxy::Context::UninstallFilter(base::scoped_refptr<MessageFilter> filter) {
  auto found = std::find(filters_.begin(), filters_.end(), filter);
  if (found == filters_.end()) return;
  (*found)->OnDetached();
  filters_.erase(found);
}

void ChannelProxy::Context::DeliverCopy(Message* copy) { DeliverMessage(*copy); }

void ChannelProxy::Context::DeliverMessage(const Message& message) {
  DeliverConnected();
  CallListener([&message](Channel::Listener* listener) { listener->OnMessageReceived(message); });
}

void ChannelProxy::Context::DeliverConnected() {
  if (connected_delivered_) return;
  connected_delivered_ = true;
  CallListener([this](Channel::Listener* listener) { listener->OnChannelConnected(peer_pid_); });
}

void ChannelProxy::Context::DeliverError() {
  CallListener([](Channel::Listener* listener) { listener->OnChannelError(); });
}

ChannelProxy::ChannelProxy(const std::string& channel_id, Channel::Mode mode, Channel::Listener* listener,
                           base::scoped_refptr<base::MessageLoopProxy> io_loop)
    : context_(base::MakeRefCounted<Context>(listener, std::move(io_loop))) {
  Init(channel_id, mode);
}

ChannelProxy::ChannelProxy(Context* context) : context_(context) {}

ChannelProxy::~ChannelProxy() { Close(); }

void ChannelProxy::Init(const std::string& channel_id, Channel::Mode mode) {
  pipe_created_ = context_->CreateChannel(channel_id, mode);
  context_->io_loop()->PostTask(FROM_HERE_WITH_FUNCTION("IPC::ChannelProxy::Init"),
                                base::Bind(&Context::OnChannelOpened, context_));
}

bool ChannelProxy::Send(Message* message) {
  // Messages sent while earlier ones still wait for the I/O thread join their task.
  context_->QueueSend(std::unique_ptr<Message>(message));
  return true;
}

void ChannelProxy::AddFilter(MessageFilter* filter) { context_->AddFilter(filter); }

void ChannelProxy::RemoveFilter(MessageFilter* filter) {
  context_->io_loop()->PostTask(FROM_HERE_WITH_FUNCTION("IPC::ChannelProxy::RemoveFilter"),
                                base::Bind(&Context::UninstallFilter, context_, base::scoped_refptr<MessageFilter>(filter)));
}

void ChannelProxy::Close() {
  if (!context_) return;
  context_->ClearListener();
  if (context_->io_loop()) {
    context_->io_loop()->PostTask(FROM_HERE_WITH_FUNCTION("IPC::ChannelProxy::Close"),
                                  base::Bind(&Context::OnChannelClosed, context_));
  }
}

}  // namespace IPC
