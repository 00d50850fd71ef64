#pragma once
// The three messages linkcore's own layer sends over its pipes: a client asks the server's listening
// channel for a worker channel, asks its worker channel for its communication id, and sends routed
// data. All go to the control route with normal priority; the numbers are a wire format.

#include <cstdint>
#include <string>
#include <vector>

#include "ipc/Message.h"
#include "ipc/SyncMessage.h"

// The bytes of one routed message and what travels with them.
struct RoutingMessageParams {
  std::vector<char> data;
  bool flag = false;  // always written false; read and not used
  int tag = -1;       // -1: a plain message, the only kind listeners see
};

class ChannelMsg_ClientHostRequestService : public IPC::SyncMessage {
 public:
  static constexpr std::uint32_t kType = 0x13;
  // The reply's worker channel name is read into *worker_name.
  explicit ChannelMsg_ClientHostRequestService(std::string* worker_name);
};

class ChannelMsg_ClientQueryId : public IPC::SyncMessage {
 public:
  static constexpr std::uint32_t kType = 0x1a;
  // The reply's communication id is read into *id.
  explicit ChannelMsg_ClientQueryId(int* id);
};

class ChannelMsg_RoutingMessage : public IPC::Message {
 public:
  static constexpr std::uint32_t kType = 0x22;
  // The id, data block, flag and tag of a routing message take this many bytes besides the data.
  static constexpr std::uint64_t kFieldsSize = 16;

  // The bytes a routing message with size bytes of data takes on a channel: header, fields, and the
  // data padded to whole 4-byte units.
  static constexpr std::uint64_t WireSize(std::uint64_t size) {
    return IPC::kMessageHeaderSize + kFieldsSize + (size + 3) / 4 * 4;
  }

  ChannelMsg_RoutingMessage(int id, const char* data, std::size_t size, bool flag, int tag);
  ChannelMsg_RoutingMessage(int id, const RoutingMessageParams& params);

  // False unless all four fields read and the data length is not negative.
  static bool Read(const IPC::Message& message, int* id, RoutingMessageParams* params);
};
