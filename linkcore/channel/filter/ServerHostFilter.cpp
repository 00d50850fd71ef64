/*
 * Forwards the listening channel's connect and error events to the host while the host is still
 * attached. Each service request is answered with the name of a spare worker channel.
 */
#include "channel/filter/ServerHostFilter.h"

#include "channel/ControlMessages.h"
#include "channel/ServerChannelHost.h"

void ServerHostFilter::OnChannelConnected(std::int32_t) {
  if (auto host = host_.Get()) host->OnHostChannelConnected();
}

void ServerHostFilter::OnChannelError() {
  if (auto host = host_.Get()) host->OnHostChannelError();
}

bool ServerHostFilter::OnMessageReceived(const IPC::Message& message) {
  if (message.Type() != ChannelMsg_ClientHostRequestService::kType) return false;
  std::string worker_name;
  // With the host already cut, a reply still goes out, carrying an empty name.
  if (auto host = host_.Get()) worker_name = host->OnRequestService();
  IPC::Message* reply = IPC::SyncMessage::MakeReply(message);
  reply->WriteString(worker_name);
  Send(reply);
  return true;
}
