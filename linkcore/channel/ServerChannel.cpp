#include "channel/ServerChannel.h"

#include <atomic>
#include <mutex>

#include "channel/ServerFilter.h"
#include "vpbase/BaseThread.h"
#include "vpbase/PlatformThread.h"

namespace {

// Communication ids of the process: the first channel gets the process id plus 10000, and ids are
// never reused.
int NextChannelId() {
  static std::atomic<int> counter { base::GetCurrentProcId() + 9999 };
  return counter.fetch_add(1) + 1;
}

}  // namespace

ServerChannel::ServerChannel() : id_(NextChannelId()) {}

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
  if (!connected_ || failed_) return false;
  while (!queued_.empty()) {
    proxy_->Send(queued_.front().release());
    queued_.pop_front();
  }
  return proxy_->Send(owned.release());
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
