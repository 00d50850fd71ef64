/*
 * Serves clients through a listening channel whose host filter answers each service request with
 * the name of a ready spare worker channel. That worker then joins the routing table on the
 * control thread and must be connected in time. Messages read by worker filters either go to the
 * delegate on the callback thread or are routed on the control thread to one client or to all
 * others. The listening pipe is reopened with backoff when it fails or is held too long. Close
 * stops all of this.
 */
#include "channel/ServerChannelHost.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "channel/WaitSettings.h"
#include "channel/filter/ServerHostFilter.h"
#include "channel/filter/ServerWorkerFilter.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/Logging.h"

using base::BaseThread;

namespace {

// Target id whose messages go to this process's delegate instead of to a channel.
constexpr int kServerCommunicationID = 10000;
// Target id of a broadcast: every routed client except the sender.
constexpr int kEveryClient = -1;

}  // namespace

// Iterates over a snapshot of the routing table. It holds its own references, so channels that
// leave the table meanwhile stay alive until it is gone.
class ServerChannelHost::IteratorImpl : public ChannelHost::Iterator {
 public:
  explicit IteratorImpl(const std::map<int, base::scoped_refptr<ServerChannel>>& table) {
    for (const auto& entry : table) channels_.push_back(entry.second);
  }
  ChannelBase* Next() override { return next_ < channels_.size() ? channels_[next_++].get() : nullptr; }

 private:
  std::vector<base::scoped_refptr<ServerChannel>> channels_;
  std::size_t next_ = 0;
};

ServerChannelHost::ServerChannelHost() : listening_(base::MakeRefCounted<ServerChannel>()) {}

ServerChannelHost::~ServerChannelHost() = default;

// Fails, with the listening channel closed, when the pipe cannot be created. Otherwise it attaches
// the host filter and readies one spare before any client asks.
bool ServerChannelHost::Init(const std::string& name) {
  name_ = name;
  listening_->Connect(name);
  if (!listening_->pipe_created()) {
    LOG(WARNING) << "Server \"" << name << "\" cannot listen: its pipe could not be created";
    listening_->Close();
    return false;
  }
  host_filter_ = base::MakeRefCounted<ServerHostFilter>(this);
  listening_->AddFilter(host_filter_.get());
  MakeSpareWorker();
  return true;
}

// Each spare gets a fresh secret name and an id of its own. Its error callback is bound to a weak
// pointer, so it does nothing after Close. spares_ is locked because OnRequestService also takes
// from it and posts its work to the control thread.
void ServerChannelHost::MakeSpareWorker() {
  auto worker = base::MakeRefCounted<ServerChannel>();
  worker->Connect(std::string());
  int id = worker->GetId();
  worker->set_error_callback(base::Bind(&ServerChannelHost::OnWorkerChannelError, weak_factory_.GetWeakPtr(), id));
  worker->AddFilter(new ServerWorkerFilter(id, this));
  base::AutoLock hold(spare_lock_);
  spares_.push_back(std::move(worker));
}

// Answers with the oldest spare's name, or with an empty string when none is ready. The worker
// enters the table only later, in EnterRoute, which also makes the next spare.
std::string ServerChannelHost::OnRequestService() {
  base::scoped_refptr<ServerChannel> worker;
  {
    base::AutoLock hold(spare_lock_);
    if (spares_.empty()) return std::string();
    worker = spares_.front();
    spares_.pop_front();
  }
  std::string worker_name = worker->GetName();
  BaseThread::PostTask(BaseThread::IPC_CONTROL_THREAD, FROM_HERE_WITH_FUNCTION("ServerChannelHost::OnRequestService"),
                       base::Bind(&ServerChannelHost::EnterRoute, base::scoped_refptr<ServerChannelHost>(this), worker));
  return worker_name;
}

// When the host closed between the request and this task, the handed-out worker is closed instead
// of routed.
void ServerChannelHost::EnterRoute(base::scoped_refptr<ServerChannel> channel) {
  if (closed_) {
    channel->Close();
    return;
  }
  int id = channel->GetId();
  routing_table_[id] = channel;
  // A client that took a worker's name and never came would otherwise collect every broadcast.
  BaseThread::PostDelayedTask(BaseThread::IPC_CONTROL_THREAD, FROM_HERE,
                              base::Bind(&ServerChannelHost::CheckWorkerConnected, weak_factory_.GetWeakPtr(), id),
                              WaitSettings::WorkerConnectMs());
  MakeSpareWorker();
}

// Closes a routed worker whose client has sent no hello within WorkerConnectMs. A worker already
// gone from the table, or one already connected, is left alone.
void ServerChannelHost::CheckWorkerConnected(int id) {
  auto found = routing_table_.find(id);
  if (found == routing_table_.end() || found->second->peer_connected()) return;
  LOG(WARNING) << "Worker channel " << id << " of \"" << name_ << "\" was not connected in time; closing it";
  base::scoped_refptr<ServerChannel> channel = found->second;
  routing_table_.erase(found);
  channel->Close();
}

// Reached through a worker's error callback, and also after CutOff. For a routed worker, the local
// reference keeps the channel alive until Close returns, after the table has dropped its own
// reference.
void ServerChannelHost::OnWorkerChannelError(int id) {
  auto found = routing_table_.find(id);
  if (found != routing_table_.end()) {
    LOG(INFO) << "Worker channel " << id << " of \"" << name_ << "\" failed; it leaves the routing table";
    base::scoped_refptr<ServerChannel> channel = found->second;
    routing_table_.erase(found);
    channel->Close();
    return;
  }
  // A spare fails when a peer without its secret took it; the next client needs a fresh one.
  base::scoped_refptr<ServerChannel> failed;
  {
    base::AutoLock hold(spare_lock_);
    auto spare = std::find_if(spares_.begin(), spares_.end(),
                              [id](const base::scoped_refptr<ServerChannel>& channel) { return channel->GetId() == id; });
    if (spare == spares_.end()) return;
    failed = *spare;
    spares_.erase(spare);
  }
  // A failed spare is replaced only if its pipe had been created and the host is still open.
  bool had_pipe = failed->pipe_created();
  failed->Close();
  if (had_pipe && !closed_) MakeSpareWorker();
}

// Only posts: ArmListeningHold and the generation it reads belong to the control thread.
void ServerChannelHost::OnHostChannelConnected() {
  BaseThread::PostTask(BaseThread::IPC_CONTROL_THREAD, FROM_HERE_WITH_FUNCTION("ServerChannelHost::OnHostChannelConnected"),
                       base::Bind(&ServerChannelHost::ArmListeningHold, base::scoped_refptr<ServerChannelHost>(this)));
}

// The timer carries the current generation, and every reopen bumps it, so a stale timer does
// nothing. For example, if the timer is armed at 3 and a reopen makes the generation 4,
// CheckListeningHold(3) returns at once.
void ServerChannelHost::ArmListeningHold() {
  if (closed_) return;
  BaseThread::PostDelayedTask(
      BaseThread::IPC_CONTROL_THREAD, FROM_HERE,
      base::Bind(&ServerChannelHost::CheckListeningHold, weak_factory_.GetWeakPtr(), listening_generation_),
      WaitSettings::ListenHoldMs());
}

void ServerChannelHost::CheckListeningHold(std::uint64_t generation) {
  if (closed_ || generation != listening_generation_) return;
  // One client holding the listening pipe would keep every other client out.
  LOG(WARNING) << "A client held the listening pipe of \"" << name_ << "\" too long; reopening it";
  ReopenListening();
}

void ServerChannelHost::OnHostChannelError() {
  BaseThread::PostTask(BaseThread::IPC_CONTROL_THREAD, FROM_HERE_WITH_FUNCTION("ServerChannelHost::OnHostChannelError"),
                       base::Bind(&ServerChannelHost::ReopenListening, base::scoped_refptr<ServerChannelHost>(this)));
}

// The generation rises even when the reopen fails. On failure the backoff starts at
// ReopenBackoffFirstMs and doubles up to kReopenBackoffMaxMs; for a first value of 50 ms, the
// tries come at 50, 100, 200 and so on. A success resets it to 0.
void ServerChannelHost::ReopenListening() {
  if (closed_) return;
  ++listening_generation_;
  // The next instance is made before the current one goes, so that the name is never free.
  listening_->Reopen();
  if (!listening_->pipe_created()) {
    reopen_backoff_ms_ = reopen_backoff_ms_ == 0 ? WaitSettings::ReopenBackoffFirstMs()
                                                 : std::min(2 * reopen_backoff_ms_, WaitSettings::kReopenBackoffMaxMs);
    LOG(WARNING) << "Server \"" << name_ << "\" cannot listen again; next try in " << reopen_backoff_ms_ << " ms";
    BaseThread::PostDelayedTask(BaseThread::IPC_CONTROL_THREAD, FROM_HERE,
                                base::Bind(&ServerChannelHost::ReopenListening, weak_factory_.GetWeakPtr()),
                                reopen_backoff_ms_);
    return;
  }
  reopen_backoff_ms_ = 0;
  // A filter of its own for the new instance: the old one is detached from its closing channel
  // after the new one may already serve a client.
  host_filter_->CutHost();
  host_filter_ = base::MakeRefCounted<ServerHostFilter>(this);
  listening_->AddFilter(host_filter_.get());
}

// Runs on the I/O thread for each message a worker filter reads. Every path ends in
// from->Delivered with the message's weight, which lets that worker read on. This happens at once
// for empty data, once the delegate has the message for target 10000, and after Route for other
// targets.
void ServerChannelHost::OnRoutingMessage(int source_id, int target_id, RoutingMessageParams params,
                                         base::scoped_refptr<ServerWorkerFilter> from) {
  const std::uint64_t weight = WaitSettings::MessageWeight(params.data.size());
  if (params.data.empty()) {
    from->Delivered(weight);
    return;
  }
  if (target_id == kServerCommunicationID) {
    // The queue decides when a post is needed, one per burst. The lambda posts DeliverQueued to
    // the callback thread.
    deliveries_.Push(source_id, params.tag, std::move(params.data), std::move(from), [this] {
      return BaseThread::PostTask(BaseThread::IPC_CALLBACK_THREAD, FROM_HERE_WITH_FUNCTION("ServerChannelHost::OnRoutingMessage"),
                                  base::Bind(&ServerChannelHost::DeliverQueued, base::scoped_refptr<ServerChannelHost>(this)));
    });
    return;
  }
  // The wire message is built here, with the reading worker's id as its source. Routing happens on
  // the control thread, where the routing table is used.
  std::unique_ptr<IPC::Message> message = std::make_unique<ChannelMsg_RoutingMessage>(source_id, params);
  BaseThread::PostTask(BaseThread::IPC_CONTROL_THREAD, FROM_HERE_WITH_FUNCTION("ServerChannelHost::OnRoutingMessage"),
                       base::Bind(&ServerChannelHost::RouteTask, base::scoped_refptr<ServerChannelHost>(this), source_id,
                                  target_id, base::Passed(std::move(message)), from, weight));
}

void ServerChannelHost::RouteTask(int source_id, int target_id, std::unique_ptr<IPC::Message> message,
                                  base::scoped_refptr<ServerWorkerFilter> from, std::uint64_t weight) {
  // The result of Route is ignored: a message nobody accepted still releases its sender's weight.
  Route(source_id, target_id, message.release());
  // Routed, it counts against its recipients' bounds, and holds back its sender's channel no more.
  from->Delivered(weight);
}

void ServerChannelHost::DeliverQueued() { deliveries_.DeliverTo(delegate_.get()); }

// Owns message and frees it on every path, returning whether any channel accepted it. In a
// broadcast, a channel that refuses its copy (closed, failed or over its bound) does not stop the
// others.
bool ServerChannelHost::Route(int source_id, int target_id, IPC::Message* message) {
  std::unique_ptr<IPC::Message> owned(message);
  if (routing_table_.empty()) return false;
  if (target_id == kEveryClient) {
    // Every client's copy shares the one message's bytes.
    const std::shared_ptr<const IPC::Message> shared(std::move(owned));
    bool sent = false;
    for (auto& entry : routing_table_) {
      if (entry.first != source_id && entry.second->Send(IPC::Message::SharingBytesOf(shared).release())) sent = true;
    }
    return sent;
  }
  auto found = routing_table_.find(target_id);
  if (found == routing_table_.end()) return false;
  return found->second->Send(owned.release());
}

// Refuses sends to this host itself and null or empty buffers. The source is this host's id, which
// no routed worker has, so a broadcast reaches every client.
bool ServerChannelHost::Send(int target_id, MessageBuffer* buffer, int tag) {
  if (target_id == GetId() || !buffer || buffer->size() == 0) return false;
  // What waits for the clients counts against their own bounds, not against this process's sends.
  return Route(GetId(), target_id, new ChannelMsg_RoutingMessage(GetId(), buffer->data(), buffer->size(), false, tag));
}

// closed_ is set first so that EnterRoute, ReopenListening and spare replacement make no more
// channels. Spares are swapped out under the lock and closed outside it. Routed channels are
// closed but remain in the table. Invalidating the weak pointers cancels pending timers.
void ServerChannelHost::Close() {
  closed_ = true;
  for (auto& entry : routing_table_) entry.second->Close();
  std::list<base::scoped_refptr<ServerChannel>> spares;
  {
    base::AutoLock hold(spare_lock_);
    spares.swap(spares_);
  }
  for (auto& spare : spares) spare->Close();
  listening_->Close();
  if (host_filter_) host_filter_->CutHost();
  weak_factory_.InvalidateWeakPtrs();
}

// Returns a new iterator over a snapshot of the routed channels.
ChannelHost::Iterator* ServerChannelHost::CreateIterator() { return new IteratorImpl(routing_table_); }

// Cached on first use. Reopen keeps the same listening channel, whose id never changes.
int ServerChannelHost::GetId() {
  if (id_ == -1) id_ = listening_->GetId();
  return id_;
}

std::string ServerChannelHost::GetName() { return listening_->GetName(); }

// Takes ownership of delegate. The swap is done on the callback thread, where DeliverQueued reads
// delegate_: directly when already there, posted otherwise. A null delegate makes later deliveries
// drop their messages.
void ServerChannelHost::RegisterMessageDelegate(MessageDelegate* delegate) {
  std::unique_ptr<MessageDelegate> owned(delegate);
  if (BaseThread::CurrentlyOn(BaseThread::IPC_CALLBACK_THREAD)) {
    ReplaceDelegate(std::move(owned));
    return;
  }
  BaseThread::PostTask(BaseThread::IPC_CALLBACK_THREAD, FROM_HERE_WITH_FUNCTION("ServerChannelHost::RegisterMessageDelegate"),
                       base::Bind(&ServerChannelHost::ReplaceDelegate, base::scoped_refptr<ServerChannelHost>(this),
                                  base::Passed(std::move(owned))));
}

void ServerChannelHost::ReplaceDelegate(std::unique_ptr<MessageDelegate> delegate) { delegate_ = std::move(delegate); }
