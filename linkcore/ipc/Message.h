#pragma once
// One message on a channel: a 16-byte header (payload size, routing id, type, flags; little-endian)
// followed by the payload, written and read field by field through the pickle. Whoever holds a
// message pointer owns it.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vpbase/Pickle.h"

namespace IPC {

constexpr std::int32_t kRoutingIdNone = -2;                     // the hello
constexpr std::int32_t kRoutingIdControl = 2147483647;          // every other message
constexpr std::uint32_t kHelloMessageType = 0xFFFF;
constexpr std::uint32_t kReplyMessageType = 0xFFFFFFF0;
constexpr std::size_t kMessageHeaderSize = 16;

class Message : public base::Pickle {
 public:
  enum PriorityValue : std::uint32_t { kPriorityLow = 1, kPriorityNormal = 2, kPriorityHigh = 3 };

  static constexpr std::uint32_t kPriorityMask = 0x03;
  static constexpr std::uint32_t kSyncFlag = 0x04;
  static constexpr std::uint32_t kReplyFlag = 0x08;
  static constexpr std::uint32_t kReplyErrorFlag = 0x10;
  static constexpr std::uint32_t kUnblockFlag = 0x20;

  class Sender {
   public:
    // Virtual slots in this order are part of the interface.
    virtual ~Sender() = default;
    // Takes the message in every case, also when it returns false.
    virtual bool Send(Message* message) = 0;
  };

  // payload_capacity: the payload's size when known (see Pickle).
  Message(std::int32_t routing_id, std::uint32_t type, PriorityValue priority, std::size_t payload_capacity = 0);
  // A read-only view over received bytes (exactly one whole message); nothing is copied or owned.
  Message(const char* data, int data_length);
  Message(const Message& other);
  Message& operator=(const Message& other);
  ~Message() override;

  // A read-only message with the bytes of `original`, which it shares instead of copying (each
  // client's copy of a broadcast): the bytes live as long as any message that shares them.
  static std::unique_ptr<Message> SharingBytesOf(std::shared_ptr<const Message> original);

  std::int32_t RoutingId() const;
  std::uint32_t Type() const;
  std::uint32_t Flags() const;

  bool IsSync() const { return (Flags() & kSyncFlag) != 0; }
  bool IsReply() const { return (Flags() & kReplyFlag) != 0; }
  bool IsReplyError() const { return (Flags() & kReplyErrorFlag) != 0; }
  bool ShouldUnblock() const { return (Flags() & kUnblockFlag) != 0; }

  void set_sync() { SetFlag(kSyncFlag); }
  void set_reply() { SetFlag(kReplyFlag); }
  void set_reply_error() { SetFlag(kReplyErrorFlag); }
  void set_unblock() { SetFlag(kUnblockFlag); }

  // Kept alive as long as this message or a copy of it: a sender's account of bytes not yet written.
  void set_keepalive(std::shared_ptr<const void> keepalive) { keepalive_ = std::move(keepalive); }
  // Whether a sender accounts for this message until it is written, and so bounds what waits.
  bool accounted() const { return keepalive_ != nullptr; }

 private:
  struct Header : base::Pickle::Header {
    std::int32_t routing;
    std::uint32_t type;
    std::uint32_t flags;
  };
  static_assert(sizeof(Header) == kMessageHeaderSize, "the wire header is 16 bytes");

  void SetFlag(std::uint32_t flag);

  std::shared_ptr<const Message> shared_;  // whose bytes this one views
  std::shared_ptr<const void> keepalive_;
};

}  // namespace IPC
