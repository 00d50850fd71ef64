#include "channel/ServerChannel.h"

#include <atomic>
#include <mutex>

#include "channel/ServerFilter.h"
#include "channel/WaitSettings.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/Logging.h"
#include "vpbase/PlatformThread.h"

namespace {

// Communication ids of the process: the first channel gets the process id plus 10000, and ids are
// never reused.
int NextChannelId() {
  static std::atomic<int> counter { base::GetCurrentProcId() + 9999 };
  return counter.fetch_add(1) + 1;
}

// Rides on a message until it has been written or dropped, holding its weight in its channel's count.
class UnwrittenShare {
 public:
  UnwrittenShare(std::shared_ptr<std::atomic<std::uint64_t>> unwritten, std::uint64_t weight)
      : unwritten_(std::move(unwritten)), weight_(weight) {
    unwritten_->fetch_add(weight_);
  }
  ~UnwrittenShare() { unwritten_->fetch_sub(weight_); }
  UnwrittenShare(const UnwrittenShare&) = delete;
  UnwrittenShare& operator=(const UnwrittenShare&) = delete;

 private:
  const std::shared_ptr<std::atomic<std::uint64_t>> unwritten_;
  const std::uint64_t weight_;
};

}  // namespace

ServerChannel::ServerChannel() : id_(NextChannelId()), bound_(WaitSettings::ClientBoundBytes()) {}

ServerChannel::~ServerChannel() = default;

bool ServerChannel::Connect(const std::string& name) {
  if (connected_) return true;
  name_ = name.empty() ? IPC::Channel::NewSecretChannelId(std::string()) : name;
  Open(IPC::Channel::kServerMode);
  return true;
}

void ServerChannel::Reopen() {
  std::unique_ptr<IPC::ChannelProxy> current = std::move(proxy_);
  queued_.clear();
  Open(static_cast<IPC::Channel::Mode>(IPC::Channel::kServerMode | IPC::Channel::kReplacingMode));
  if (current) current->Close();
}

void ServerChannel::Open(IPC::Channel::Mode mode) {
  peer_connected_ = false;
  failed_ = false;
  proxy_ = std::make_unique<IPC::ChannelProxy>(
      name_, mode, this, base::BaseThread::GetMessageLoopProxyForThread(base::BaseThread::IPC_IO_THREAD));
  proxy_->AddFilter(new ServerFilter(id_));
  connected_ = true;
}

bool ServerChannel::Send(IPC::Message* message) {
  std::unique_ptr<IPC::Message> owned(message);
  if (!proxy_) {
    if (connected_) return false;
    queued_.push_back(std::move(owned));
    return true;
  }
  if (!connected_ || failed_ || !CountUntilWritten(owned.get())) return false;
  while (!queued_.empty()) {
    proxy_->Send(queued_.front().release());
    queued_.pop_front();
  }
  return proxy_->Send(owned.release());
}

bool ServerChannel::CountUntilWritten(IPC::Message* message) {
  const std::uint64_t weight = WaitSettings::MessageWeight(message->size());
  const std::uint64_t waiting = unwritten_->load();
  // A lone message is carried whatever its size: the bound is on what piles up behind it.
  if (waiting > 0 && waiting + weight > bound_) {
    CutOff(waiting + weight);
    return false;
  }
  message->set_keepalive(std::make_shared<const UnwrittenShare>(unwritten_, weight));
  return true;
}

void ServerChannel::CutOff(std::uint64_t waiting) {
  LOG(WARNING) << "Client " << id_ << " is cut off: " << waiting << " bytes would wait to be written to it, more than "
               << "its bound of " << bound_ << "; what waited is dropped";
  Close();
  // Posted: the host's routing may be under way.
  base::BaseThread::PostTask(base::BaseThread::IPC_CONTROL_THREAD, FROM_HERE_WITH_FUNCTION("ServerChannel::CutOff"),
                             base::Bind(&ServerChannel::OnChannelError, base::scoped_refptr<ServerChannel>(this)));
}

bool ServerChannel::Close() {
  if (proxy_) proxy_->Close();
  queued_.clear();
  connected_ = false;
  return true;
}

void ServerChannel::OnChannelConnected(std::int32_t) { peer_connected_ = true; }

void ServerChannel::OnChannelError() {
  failed_ = true;
  if (error_callback_.is_null()) return;
  // The callback may drop the host's reference to this channel and replace the callback.
  base::scoped_refptr<ServerChannel> keep_alive(this);
  base::Closure callback = error_callback_;
  callback.Run();
}

void ServerChannel::AddFilter(IPC::ChannelProxy::MessageFilter* filter) {
  if (proxy_) proxy_->AddFilter(filter);
}

void ServerChannel::RemoveFilter(IPC::ChannelProxy::MessageFilter* filter) {
  if (proxy_) proxy_->RemoveFilter(filter);
}
