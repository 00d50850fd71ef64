// Feeds arbitrary bytes, cut into arbitrary chunks, to the channel reader.
#include <cstddef>
#include <cstdint>

#include "ipc/ChannelReader.h"
#include "vpbase/Logging.h"

namespace {

// Adds up every payload size so each delivered message's size is read.
class CountingListener : public IPC::Channel::Listener {
 public:
  bool OnMessageReceived(const IPC::Message& message) override {
    total += message.payload_size();
    return true;
  }
  std::uint64_t total = 0;
};

class FuzzReader : public IPC::internal::ChannelReader {
 public:
  explicit FuzzReader(IPC::Channel::Listener* listener) : ChannelReader(listener) {}

 protected:
  // Only DispatchBytes supplies data, since a read is always pending.
  ReadState ReadChunk(char*, int, int*) override { return kReadPending; }
  // Refusing one type lets inputs reach the refusal path.
  bool AcceptsMessage(const IPC::Message& message) override { return message.Type() != 0xDEAD; }
  bool OnInputDrained() override { return true; }
  bool OnHelloMessage(const IPC::Message& message) override {
    base::PickleIterator reader(message);
    int pid;
    // A hello passes only if its payload begins with a readable nonzero int.
    return reader.ReadInt(&pid) && pid != 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Keeps the error logs of refused input from flooding the run.
  logging::SetMinLogLevel(logging::LOG_FATAL);
  CountingListener listener;
  FuzzReader reader(&listener);
  std::size_t at = 0;
  while (at < size) {
    // The first byte of each step chooses the chunk's length.
    std::size_t take = 1 + data[at] % 64;
    ++at;
    // Near the end of the input the chunk is cut to what remains.
    if (take > size - at) take = size - at;
    // Feeding stops at the first refusal.
    if (!reader.DispatchBytes(reinterpret_cast<const char*>(data + at), take)) break;
    at += take;
  }
  return 0;
}
