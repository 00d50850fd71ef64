#include "channel/filter/ServerWorkerFilter.h"

#include <utility>

#include "channel/ControlMessages.h"
#include "channel/ServerChannelHost.h"
#include "channel/WaitSettings.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"

ServerWorkerFilter::ServerWorkerFilter(int worker_id, ServerChannelHost* host)
    : pause_above_bytes_(WaitSettings::PauseAboveBytes()), worker_id_(worker_id), host_(host) {}

void ServerWorkerFilter::OnClosing() {
  MessageFilter::OnClosing();
  host_.Cut();
}

bool ServerWorkerFilter::OnMessageReceived(const IPC::Message& message) {
  if (message.Type() != ChannelMsg_RoutingMessage::kType) return false;
  int target_id = 0;
  RoutingMessageParams params;
  if (!ChannelMsg_RoutingMessage::Read(message, &target_id, &params)) return true;
  auto host = host_.Get();
  if (!host) return true;
  const std::uint64_t bytes = params.data.size();
  undelivered_.fetch_add(bytes);
  host->OnRoutingMessage(worker_id_, target_id, std::move(params), base::scoped_refptr<ServerWorkerFilter>(this));
  if (undelivered_.load() > pause_above_bytes_ && !paused_.exchange(true)) {
    if (channel()) channel()->PauseReading(true);
    // Delivered may have run down the count before the flag was up.
    if (undelivered_.load() < pause_above_bytes_ / 2 && paused_.exchange(false) && channel()) {
      channel()->PauseReading(false);
    }
  }
  return true;
}

void ServerWorkerFilter::Delivered(std::uint64_t bytes) {
  const std::uint64_t left = undelivered_.fetch_sub(bytes) - bytes;
  if (left >= pause_above_bytes_ / 2 || !paused_.exchange(false)) return;
  base::BaseThread::PostTask(base::BaseThread::IPC_IO_THREAD, FROM_HERE,
                             base::Bind(&ServerWorkerFilter::Resume, base::scoped_refptr<ServerWorkerFilter>(this)));
}

void ServerWorkerFilter::Resume() {
  if (channel()) channel()->PauseReading(false);
}
