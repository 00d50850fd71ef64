/*
 * Takes routing messages from one client's worker channel and charges their weight to this
 * filter's read bound. Each message is then passed to the host with this worker's id as its
 * source.
 */
#include "channel/filter/ServerWorkerFilter.h"

#include <utility>

#include "channel/ControlMessages.h"
#include "channel/ServerChannelHost.h"
#include "channel/WaitSettings.h"

ServerWorkerFilter::ServerWorkerFilter(int worker_id, ServerChannelHost* host) : worker_id_(worker_id), host_(host) {}

void ServerWorkerFilter::OnClosing() {
  MessageFilter::OnClosing();
  // Cut after the base forgets the channel, so that no message read while closing reaches the
  // host.
  host_.Cut();
}

bool ServerWorkerFilter::OnMessageReceived(const IPC::Message& message) {
  if (message.Type() != ChannelMsg_RoutingMessage::kType) return false;
  int target_id = 0;
  RoutingMessageParams params;
  // A message that fails to parse is consumed and dropped, and is neither held nor passed on.
  if (!ChannelMsg_RoutingMessage::Read(message, &target_id, &params)) return true;
  auto host = host_.Get();
  if (!host) return true;
  // Held before the host sees it: the host may deliver it before this call returns.
  Hold(WaitSettings::MessageWeight(params.data.size()));
  host->OnRoutingMessage(worker_id_, target_id, std::move(params), base::scoped_refptr<ServerWorkerFilter>(this));
  HandedOver();
  return true;
}
