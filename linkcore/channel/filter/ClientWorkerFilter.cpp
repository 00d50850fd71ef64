#include "channel/filter/ClientWorkerFilter.h"

#include <utility>

#include "channel/ClientChannelHost.h"
#include "channel/ControlMessages.h"
#include "channel/WaitSettings.h"

void ClientWorkerFilter::OnChannelError() {
  if (auto host = host_.Get()) host->OnChannelError();
}

void ClientWorkerFilter::OnClosing() {
  MessageFilter::OnClosing();
  host_.Cut();
}

bool ClientWorkerFilter::OnMessageReceived(const IPC::Message& message) {
  if (message.Type() != ChannelMsg_RoutingMessage::kType) return false;
  int source_id = 0;
  RoutingMessageParams params;
  if (!ChannelMsg_RoutingMessage::Read(message, &source_id, &params)) return true;
  auto host = host_.Get();
  // An empty block reaches no listener.
  if (!host || params.data.empty()) return true;
  // Held before the host sees it: the callback thread may deliver it before this call returns.
  Hold(WaitSettings::MessageWeight(params.data.size()));
  host->OnRoutingMessage(source_id, std::move(params), base::scoped_refptr<ClientWorkerFilter>(this));
  HandedOver();
  return true;
}
