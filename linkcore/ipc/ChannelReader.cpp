#include "ipc/ChannelReader.h"

#include <cstdint>
#include <cstring>

#include "ipc/HopTrace.h"
#include "vpbase/Logging.h"

namespace IPC {
namespace internal {
namespace {

// The overflow buffer keeps up to this much capacity between messages, so that assembling ordinary
// messages does not allocate each time; after a larger message it gives its memory back.
constexpr std::size_t kOverflowCapacityKept = 1024 * 1024;

}  // namespace

ChannelReader::~ChannelReader() = default;

bool ChannelReader::IsHelloMessage(const Message& message) {
  return message.RoutingId() == kRoutingIdNone && message.Type() == kHelloMessageType;
}

bool ChannelReader::ReadAvailable() {
  for (;;) {
    int bytes_read = 0;
    ReadState state = ReadChunk(input_buf_, static_cast<int>(Channel::kReadBufferSize), &bytes_read);
    if (state == kReadFailed) return false;
    if (state == kReadPending) return true;
    if (bytes_read > 0 && !DispatchBytes(input_buf_, static_cast<std::size_t>(bytes_read))) return false;
  }
}

bool ChannelReader::DispatchBytes(const char* bytes, std::size_t length) {
  const char* p;
  const char* end;
  if (input_overflow_buf_.empty()) {
    p = bytes;
    end = bytes + length;
  } else {
    input_overflow_buf_.append(bytes, length);
    p = input_overflow_buf_.data();
    end = p + input_overflow_buf_.size();
  }

  while (end - p >= static_cast<std::ptrdiff_t>(kMessageHeaderSize)) {
    std::uint32_t payload_size;
    std::memcpy(&payload_size, p, sizeof(payload_size));
    // The declared size decides, as soon as the header is visible: a peer cannot make us buffer
    // more than one maximum-size message, and a legal message is never refused for what follows it.
    std::uint64_t total = kMessageHeaderSize + static_cast<std::uint64_t>(payload_size);
    if (total > Channel::kMaxMessageSize) {
      LOG(ERROR) << "IPC message is too big";
      std::string().swap(input_overflow_buf_);
      return false;
    }
    if (static_cast<std::uint64_t>(end - p) < total) break;

    Message message(p, static_cast<int>(total));
    if (!AcceptsMessage(message)) return false;
    HopTrace::Stamp(HopTrace::kRead);
    if (IsHelloMessage(message)) {
      if (!OnHelloMessage(message)) return false;
    } else {
      listener_->OnMessageReceived(message);
    }
    p += total;
  }

  KeepUnconsumed(p, end);
  if (input_overflow_buf_.empty()) return OnInputDrained();
  return true;
}

void ChannelReader::KeepUnconsumed(const char* start, const char* end) {
  std::size_t rest = static_cast<std::size_t>(end - start);
  bool inside_overflow = !input_overflow_buf_.empty() && start >= input_overflow_buf_.data() &&
                         start <= input_overflow_buf_.data() + input_overflow_buf_.size();
  // Shrinking waits for a small tail, so that a large message is not copied over and over while
  // it is being assembled.
  if (input_overflow_buf_.capacity() > kOverflowCapacityKept && rest <= Channel::kReadBufferSize) {
    std::string smaller;
    smaller.reserve(2 * Channel::kReadBufferSize);
    smaller.assign(start, rest);
    input_overflow_buf_.swap(smaller);
    return;
  }
  if (inside_overflow) {
    input_overflow_buf_.erase(0, static_cast<std::size_t>(start - input_overflow_buf_.data()));
  } else {
    input_overflow_buf_.assign(start, rest);
  }
}

}  // namespace internal
}  // namespace IPC
