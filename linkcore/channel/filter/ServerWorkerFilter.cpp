#include "channel/filter/ServerWorkerFilter.h"

#include "channel/ControlMessages.h"
#include "channel/ServerChannelHost.h"

bool ServerWorkerFilter::OnMessageReceived(const IPC::Message& message) {
  if (message.Type() != ChannelMsg_RoutingMessage::kType) return false;
  int target_id = 0;
  RoutingMessageParams params;
  if (!ChannelMsg_RoutingMessage::Read(message, &target_id, &params)) return true;
  if (auto host = host_.Get()) host->OnRoutingMessage(worker_id_, target_id, params);
  return true;
}
