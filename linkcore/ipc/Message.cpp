/*
 * Builds messages either as writable pickles whose header it fills in or as views over received
 * bytes checked to hold exactly one message, and reads header fields through a copy.
 */
#include "ipc/Message.h"

#include <cstring>

namespace IPC {

Message::Message(std::int32_t routing_id, std::uint32_t type, PriorityValue priority, std::size_t payload_capacity)
    : base::Pickle(static_cast<int>(sizeof(Header)), payload_capacity) {
  Header* header = headerT<Header>();
  if (!header) return;
  header->routing = routing_id;
  header->type = type;
  // Only the two low bits keep the priority, so a value above 3 loses its higher bits: 4 becomes
  // 0.
  header->flags = priority & kPriorityMask;
}

namespace {

// The bytes a view may cover: exactly one header and the payload it announces, else none.
int WholeMessageLength(const char* data, int data_length) {
  if (!data || data_length < static_cast<int>(kMessageHeaderSize)) return 0;
  std::uint32_t payload_size;
  std::memcpy(&payload_size, data, sizeof(payload_size));
  // For example, 20 bytes whose first four announce a payload of 4 give a 20-byte view; any
  // mismatch, longer or shorter, gives length 0.
  return static_cast<std::uint64_t>(data_length) == kMessageHeaderSize + std::uint64_t { payload_size } ? data_length : 0;
}

}  // namespace

Message::Message(const char* data, int data_length) : base::Pickle(data, WholeMessageLength(data, data_length)) {}

Message::Message(const Message& other) = default;

Message& Message::operator=(const Message& other) = default;

Message::~Message() = default;

std::unique_ptr<Message> Message::SharingBytesOf(std::shared_ptr<const Message> original) {
  auto copy = std::make_unique<Message>(static_cast<const char*>(original->data()), static_cast<int>(original->size()));
  copy->shared_ = std::move(original);
  return copy;
}

// A message without bytes reports kRoutingIdNone rather than reading a header.
std::int32_t Message::RoutingId() const { return data() ? headerCopy<Header>().routing : kRoutingIdNone; }

std::uint32_t Message::Type() const { return headerCopy<Header>().type; }

std::uint32_t Message::Flags() const { return headerCopy<Header>().flags; }

void Message::SetFlag(std::uint32_t flag) {
  if (!data()) return;
  Header header = headerCopy<Header>();
  header.flags |= flag;
  std::memcpy(headerT<Header>(), &header, sizeof(header));
}

}  // namespace IPC
