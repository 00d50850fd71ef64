/*
 * Connects in two stages. First, a short-lived channel to the service's name, tried up to
 * kListenAttempts times, asks for a worker channel name and is then closed. Second, a new
 * ClientChannel connects to that worker and gets a ClientWorkerFilter that reports routing
 * messages and errors back here. Incoming messages are queued and drained into the delegate on the
 * callback thread, where the delegate is also replaced, so delivery and replacement run on one
 * thread. Outgoing buffers become routing messages to a target id on the worker channel.
 */
#include "channel/ClientChannelHost.h"

#include <utility>

#include "channel/filter/ClientWorkerFilter.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/Logging.h"
#include "vpbase/PlatformThread.h"

using base::BaseThread;

namespace {

// The status code given to the delegate when the worker channel reports an error.
constexpr int kStatusWorkerFailed = 2;

}  // namespace

// Yields the worker channel once and then null; the worker is itself null when Init got no worker
// name.
class ClientChannelHost::IteratorImpl : public ChannelHost::Iterator {
 public:
  explicit IteratorImpl(base::scoped_refptr<ClientChannel> worker) : worker_(std::move(worker)) {}
  ChannelBase* Next() override {
    if (done_) return nullptr;
    done_ = true;
    return worker_.get();
  }

 private:
  base::scoped_refptr<ClientChannel> worker_;
  bool done_ = false;
};

ClientChannelHost::~ClientChannelHost() = default;

bool ClientChannelHost::Init(const std::string& name) {
  auto listening = base::MakeRefCounted<ClientChannel>();
  // Sleeps between attempts but not after the last one; each attempt waits at most
  // kQueryIdTimeoutMs for the id reply.
  for (int attempt = 1;; ++attempt) {
    if (listening->Connect(name, kQueryIdTimeoutMs)) break;
    if (attempt == kListenAttempts) {
      LOG(WARNING) << "No server answers on \"" << name << "\"";
      return false;
    }
    base::PlatformThread::Sleep(kListenRetrySleepMs);
  }

  std::string worker_name;
  bool answered = listening->SendWithTimeout(new ChannelMsg_ClientHostRequestService(&worker_name),
                                             kRequestServiceTimeoutMs);
  // The listening channel is only needed for this request, so it is closed whether or not a name
  // came back.
  listening->Close();
  if (!answered || worker_name.empty()) {
    LOG(WARNING) << "Server \"" << name << "\" gave no worker channel";
    // Init still returns true here and below: the host exists but stays unconnected, and Send then
    // fails for lack of a working worker channel.
    return true;
  }
  worker_name_ = worker_name;

  worker_ = base::MakeRefCounted<ClientChannel>();
  if (!worker_->Connect(worker_name_, kWorkerQueryIdTimeoutMs)) {
    LOG(WARNING) << "The worker channel of \"" << name << "\" did not answer";
    return true;
  }
  worker_filter_ = base::MakeRefCounted<ClientWorkerFilter>(this);
  worker_->AddFilter(worker_filter_.get());
  id_ = worker_->GetId();
  connected_ = true;
  return true;
}

void ClientChannelHost::Close() {
  if (worker_filter_) worker_filter_->CutHost();
  if (!connected_) {
    if (worker_) worker_->Close();
    return;
  }
  worker_->Close();
  connected_ = false;
}

ChannelHost::Iterator* ClientChannelHost::CreateIterator() { return new IteratorImpl(worker_); }

bool ClientChannelHost::Send(int target_id, MessageBuffer* buffer, int tag) {
  // Rejects a send to its own id, a null or empty buffer, and a missing worker.
  if (target_id == id_ || !buffer || buffer->size() == 0 || !worker_) return false;
  auto* message = new ChannelMsg_RoutingMessage(target_id, buffer->data(), buffer->size(), false, tag);
  // The buffer's keepalive is carried over to the message.
  message->set_keepalive(buffer->keepalive());
  return worker_->Send(message);
}

void ClientChannelHost::OnRoutingMessage(int source_id, RoutingMessageParams params,
                                         base::scoped_refptr<ClientWorkerFilter> from) {
  // Messages pass through the queue and DeliverQueued drains it on the callback thread; the posted
  // task holds a reference so the host outlives it.
  deliveries_.Push(source_id, params.tag, std::move(params.data), std::move(from), [this] {
    return BaseThread::PostTask(BaseThread::IPC_CALLBACK_THREAD, FROM_HERE_WITH_FUNCTION("ClientChannelHost::OnRoutingMessage"),
                                base::Bind(&ClientChannelHost::DeliverQueued, base::scoped_refptr<ClientChannelHost>(this)));
  });
}

void ClientChannelHost::OnChannelError() {
  // The exchange lets only the first error post a status, however many reports arrive.
  if (failure_reported_.exchange(true)) return;
  BaseThread::PostTask(BaseThread::IPC_CALLBACK_THREAD, FROM_HERE_WITH_FUNCTION("ClientChannelHost::OnChannelError"),
                       base::Bind(&ClientChannelHost::DeliverStatus, base::scoped_refptr<ClientChannelHost>(this),
                                  kStatusWorkerFailed));
}

void ClientChannelHost::DeliverQueued() { deliveries_.DeliverTo(delegate_.get()); }

void ClientChannelHost::DeliverStatus(int code) {
  if (delegate_) delegate_->OnStatus(code);
}

void ClientChannelHost::RegisterMessageDelegate(MessageDelegate* delegate) {
  // The delegate is owned from here on. On the callback thread it replaces the old one at once;
  // from any other thread the swap is posted there, so it never overlaps a delivery.
  std::unique_ptr<MessageDelegate> owned(delegate);
  if (BaseThread::CurrentlyOn(BaseThread::IPC_CALLBACK_THREAD)) {
    ReplaceDelegate(std::move(owned));
    return;
  }
  BaseThread::PostTask(BaseThread::IPC_CALLBACK_THREAD, FROM_HERE_WITH_FUNCTION("ClientChannelHost::RegisterMessageDelegate"),
                       base::Bind(&ClientChannelHost::ReplaceDelegate, base::scoped_refptr<ClientChannelHost>(this),
                                  base::Passed(std::move(owned))));
}

// The old delegate is deleted here, on the callback thread.
void ClientChannelHost::ReplaceDelegate(std::unique_ptr<MessageDelegate> delegate) { delegate_ = std::move(delegate); }
