/*
 * Channel passes every call on to its ChannelImpl, which it owns and builds in the constructor;
 * the two static helpers make channel ids.
 */
#include "ipc/Channel.h"

#include <atomic>

#include "ipc/ChannelImpl.h"
#include "vpbase/PlatformThread.h"
#include "vpbase/RandUtil.h"
#include "vpbase/StringUtil.h"

namespace IPC {

Channel::Channel(const std::string& channel_id, Mode mode, Listener* listener)
    : channel_impl_(std::make_unique<ChannelImpl>(channel_id, mode, listener)) {}

Channel::~Channel() = default;

bool Channel::Connect() { return channel_impl_->Connect(); }

void Channel::Close() { channel_impl_->Close(); }

bool Channel::IsOpen() const { return channel_impl_->IsOpen(); }

bool Channel::Send(Message* message) { return channel_impl_->Send(message); }

bool Channel::Queue(Message* message) { return channel_impl_->Queue(message); }

std::int32_t Channel::PeerPid() const { return channel_impl_->PeerPid(); }

void Channel::PauseReading(bool paused) { channel_impl_->PauseReading(paused); }

std::string Channel::NewChannelId() {
  // fetch_add gives each call in the process its own counter value, so two ids differ even when
  // the pid and the random part match.
  static std::atomic<unsigned> counter { 0 };
  return base::StringPrintf("%d.%u.%d", base::GetCurrentProcId(), counter.fetch_add(1), base::RandInt(0, 2147483647));
}

std::string Channel::NewSecretChannelId(const std::string& prefix) {
  std::string id = prefix;
  if (!id.empty()) id.append(".");
  int secret;
  // Zero is drawn again because PipeNameFor refuses a secret below 1.
  do {
    secret = base::RandInt(0, 2147483647);
  } while (secret == 0);
  id.append(NewChannelId());
  id.append(base::StringPrintf("\\%d", secret));
  return id;
}

}  // namespace IPC
