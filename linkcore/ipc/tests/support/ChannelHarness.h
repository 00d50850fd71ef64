#pragma once
// One channel end driven from a test: built on the test thread, connected, fed and destroyed on the
// IPC I/O thread, with everything its listener hears recorded for bounded waits.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ipc/Channel.h"
#include "ipc/Message.h"

namespace linkcore_testing {

// Starts the I/O thread for a test and stops it after.
class IoThreadScope {
 public:
  IoThreadScope();
  ~IoThreadScope();
};

class ChannelHarness : public IPC::Channel::Listener {
 public:
  ChannelHarness() = default;
  ~ChannelHarness() override;

  // Builds the channel here and connects it on the I/O thread; returns Connect's result.
  bool Open(const std::string& channel_id, IPC::Channel::Mode mode);
  // Builds the channel only (the pipe is created or opened); Connect comes later.
  void Create(const std::string& channel_id, IPC::Channel::Mode mode);
  bool Connect();
  void Send(IPC::Message* message);
  // Runs the function on the I/O thread with the channel and waits for it.
  void RunOnIoThread(std::function<void(IPC::Channel*)> function);
  void Destroy();
  // On the I/O thread only (from on_error, say): deletes the channel at once.
  void DestroyOnIoThread() { channel_.reset(); }

  bool WaitConnected(int timeout_ms);
  bool WaitForError(int timeout_ms);
  bool WaitForMessages(std::size_t count, int timeout_ms);

  std::int32_t connected_pid() const;
  int connected_count() const;
  int error_count() const;
  std::vector<IPC::Message> messages() const;

  // Runs on the I/O thread inside OnChannelError, before it is counted.
  std::function<void()> on_error;

  bool OnMessageReceived(const IPC::Message& message) override;
  void OnChannelConnected(std::int32_t peer_pid) override;
  void OnChannelError() override;

 private:
  bool WaitUntil(int timeout_ms, const std::function<bool()>& ready);

  std::unique_ptr<IPC::Channel> channel_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::int32_t connected_pid_ = 0;
  int connected_count_ = 0;
  int error_count_ = 0;
  std::vector<IPC::Message> messages_;
};

// A message of the given type whose payload is the data block.
IPC::Message* MakeMessage(std::uint32_t type, const std::string& data = std::string());
std::string ToHex(const void* data, std::size_t size);
std::string UniqueName(const std::string& what);

}  // namespace linkcore_testing
