/*
 * Builds linkcore's three control messages. The two sync requests each read their reply into the
 * pointer the caller passes. A routing message is written as id, data, flag and tag, and Read
 * takes the fields back in that same order.
 */
#include "channel/ControlMessages.h"

ChannelMsg_ClientHostRequestService::ChannelMsg_ClientHostRequestService(std::string* worker_name)
    : IPC::SyncMessage(kType, new IPC::ParamDeserializer<std::string>(worker_name)) {}

ChannelMsg_ClientQueryId::ChannelMsg_ClientQueryId(int* id)
    : IPC::SyncMessage(kType, new IPC::ParamDeserializer<int>(id)) {}

// The size passed on is WireSize less the header. For 5 data bytes that is 16 + 8 = 24.
ChannelMsg_RoutingMessage::ChannelMsg_RoutingMessage(int id, const char* data, std::size_t size, bool flag, int tag)
    : IPC::Message(IPC::kRoutingIdControl, kType, kPriorityNormal, WireSize(size) - IPC::kMessageHeaderSize) {
  WriteInt(id);
  WriteData(data, static_cast<int>(size));
  WriteBool(flag);
  WriteInt(tag);
}

ChannelMsg_RoutingMessage::ChannelMsg_RoutingMessage(int id, const RoutingMessageParams& params)
    : ChannelMsg_RoutingMessage(id, params.data.data(), params.data.size(), params.flag, params.tag) {}

bool ChannelMsg_RoutingMessage::Read(const IPC::Message& message, int* id, RoutingMessageParams* params) {
  base::PickleIterator reader(message);
  const char* data = nullptr;
  int length = 0;
  // A negative length is refused before it is used to copy. When a later read fails, params may
  // already be partly set.
  if (!reader.ReadInt(id) || !reader.ReadData(&data, &length) || length < 0) return false;
  if (!reader.ReadBool(&params->flag) || !reader.ReadInt(&params->tag)) return false;
  // Copies the bytes out of the message, so params stays valid after the message is gone.
  params->data.assign(data, data + length);
  return true;
}
