/*
 * Answers only the client's id query, with a reply carrying this channel's id; every other message
 * is left for other handlers.
 */
#include "channel/ServerFilter.h"

#include "channel/ControlMessages.h"

bool ServerFilter::OnMessageReceived(const IPC::Message& message) {
  if (message.Type() != ChannelMsg_ClientQueryId::kType) return false;
  IPC::Message* reply = IPC::SyncMessage::MakeReply(message);
  reply->WriteInt(channel_id_);
  Send(reply);
  return true;
}
