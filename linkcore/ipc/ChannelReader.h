#pragma once
// Cuts the byte stream read from a pipe into whole messages and hands them on: hellos to
// OnHelloMessage, all others to the listener. A complete message is delivered as a view over the
// read buffer; only the start of a message still arriving is kept, in the overflow buffer.
// Runs on the I/O thread only.

#include <cstddef>
#include <string>

#include "ipc/Channel.h"
#include "ipc/Message.h"

namespace IPC {
namespace internal {

class ChannelReader {
 public:
  explicit ChannelReader(Channel::Listener* listener) : listener_(listener) {}
  // Virtual slots in this order: destructor, ReadChunk, AcceptsMessage, OnInputDrained, OnHelloMessage.
  virtual ~ChannelReader();

  void set_listener(Channel::Listener* listener) { listener_ = listener; }

  // Reads and dispatches until a read is pending (true) or something failed (false).
  bool ReadAvailable();
  // False when the channel must be closed with an error.
  bool DispatchBytes(const char* bytes, std::size_t length);

  static bool IsHelloMessage(const Message& message);

 protected:
  enum ReadState { kReadSucceeded = 0, kReadFailed = 1, kReadPending = 2 };

  virtual ReadState ReadChunk(char* buffer, int capacity, int* bytes_read) = 0;
  virtual bool AcceptsMessage(const Message& message) = 0;
  virtual bool OnInputDrained() = 0;
  // False when the hello is refused: nothing more is dispatched, and the read fails.
  virtual bool OnHelloMessage(const Message& message) = 0;

  std::size_t overflow_capacity() const { return input_overflow_buf_.capacity(); }

  Channel::Listener* listener_;
  char input_buf_[Channel::kReadBufferSize];

 private:
  void KeepUnconsumed(const char* start, const char* end);

  std::string input_overflow_buf_;
};

}  // namespace internal
}  // namespace IPC
