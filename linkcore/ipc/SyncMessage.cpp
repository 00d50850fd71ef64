/*
 * Gives each synchronous request an id, reads that id back from requests and replies, and builds
 * replies that carry it. The id is always the first int of the payload, so a reply's own values
 * follow it, and ReplyPayloadIterator skips past it for the deserializer.
 */
#include "ipc/SyncMessage.h"

#include <atomic>

namespace IPC {
namespace {

// Shared by every thread in the process; ids start at 0 and go up by one per request.
std::atomic<std::int32_t> g_next_message_id { 0 };

}  // namespace

// Skips the leading id and lets the subclass read the values after it.
bool MessageReplyDeserializer::ReadReply(const Message& reply) {
  base::PickleIterator reader = SyncMessage::ReplyPayloadIterator(reply);
  return ReadReplyAt(reply, &reader);
}

SyncMessage::SyncMessage(std::uint32_t type, MessageReplyDeserializer* deserializer)
    : Message(kRoutingIdControl, type, kPriorityNormal), deserializer_(deserializer) {
  set_sync();
  set_unblock();
  WriteInt(g_next_message_id.fetch_add(1));
}

SyncMessage::~SyncMessage() = default;

// Returns 0 for a message that is neither sync nor a reply, or whose payload has no int.
std::int32_t SyncMessage::MessageIdOf(const Message& message) {
  if (!message.IsSync() && !message.IsReply()) return 0;
  base::PickleIterator reader(message);
  int id = 0;
  return reader.ReadInt(&id) ? id : 0;
}

bool SyncMessage::IsReplyTo(const Message& message, std::int32_t id) {
  return message.IsReply() && MessageIdOf(message) == id;
}

// The reply keeps the request's routing id and priority bits, starts with the request's id, and
// belongs to the caller.
Message* SyncMessage::MakeReply(const Message& request) {
  auto* reply = new Message(request.RoutingId(), kReplyMessageType,
                            static_cast<PriorityValue>(request.Flags() & kPriorityMask));
  reply->set_reply();
  reply->WriteInt(MessageIdOf(request));
  return reply;
}

base::PickleIterator SyncMessage::ReplyPayloadIterator(const Message& message) {
  base::PickleIterator reader(message);
  int id;
  // A payload without an id yields a default iterator instead of one past the start.
  if (!reader.ReadInt(&id)) return base::PickleIterator();
  return reader;
}

}  // namespace IPC
