#pragma once
// Synchronous requests and their replies. A request carries kSyncFlag and starts its payload with a
// message id taken from one process-wide counter; its reply (kReplyMessageType, kReplyFlag) starts
// with the same id. The request's deserializer reads the reply's values into the sender's variables.

#include <cstdint>
#include <memory>
#include <string>

#include "ipc/Message.h"
#include "vpbase/Pickle.h"
#include "vpbase/WaitableEvent.h"

namespace IPC {

constexpr std::size_t kSyncHeaderSize = 4;

class MessageReplyDeserializer {
 public:
  // Virtual slots in this order are part of the interface.
  virtual ~MessageReplyDeserializer() = default;
  virtual bool ReadReplyAt(const Message& reply, base::PickleIterator* reader) = 0;

  bool ReadReply(const Message& reply);
};

// Reads one value of the reply into a variable of the sender (an int32 or an 8-bit string).
template <typename T>
class ParamDeserializer : public MessageReplyDeserializer {
 public:
  explicit ParamDeserializer(T* out) : out_(out) {}
  bool ReadReplyAt(const Message&, base::PickleIterator* reader) override {
    if constexpr (std::is_same_v<T, std::string>) {
      return reader->ReadString(out_);
    } else {
      return reader->ReadInt(out_);
    }
  }

 private:
  T* out_;
};

class SyncMessage : public Message {
 public:
  SyncMessage(std::uint32_t type, MessageReplyDeserializer* deserializer);
  ~SyncMessage() override;

  std::unique_ptr<MessageReplyDeserializer> TakeDeserializer() { return std::move(deserializer_); }

  static std::int32_t MessageIdOf(const Message& message);
  static bool IsReplyTo(const Message& message, std::int32_t id);
  static Message* MakeReply(const Message& request);
  static base::PickleIterator ReplyPayloadIterator(const Message& message);

 private:
  std::unique_ptr<MessageReplyDeserializer> deserializer_;
};

// One sender waiting for its reply.
struct PendingSend {
  std::int32_t id = 0;
  std::unique_ptr<MessageReplyDeserializer> deserializer;
  base::WaitableEvent* done_event = nullptr;
  bool send_result = false;
};

}  // namespace IPC
