#include "channel/filter/ClientWorkerFilter.h"

#include <utility>

#include "channel/ClientChannelHost.h"
#include "channel/ControlMessages.h"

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
  if (auto host = host_.Get()) host->OnRoutingMessage(source_id, std::move(params));
  return true;
}
