#pragma once
// One end of a full-duplex message connection between two processes over a named pipe. The server
// end creates the pipe and waits for exactly one client; the client end opens it. Each end first
// sends a hello with its process id (and, from the client of a secret channel, the secret); the
// peer counts as connected once its hello has been accepted. Both ends refuse a peer that runs as
// another user.
//
// Threads: built on any thread; everything else, and every listener call, on the IPC I/O thread.

#include <cstdint>
#include <memory>
#include <string>

#include "ipc/Message.h"

namespace IPC {

class Channel : public Message::Sender {
 public:
  // kReplacingMode, with kServerMode: a further instance of a pipe this process serves, made before
  // the instance it replaces is closed, so that the pipe's name never lapses between clients.
  enum Mode { kServerMode = 1, kClientMode = 2, kReplacingMode = 4 };

  // One read takes up to this much of what the pipe holds: as much as its socket usually does.
  static constexpr std::size_t kReadBufferSize = 64 * 1024;
  // The largest message (header and payload) a channel accepts.
  static constexpr std::uint64_t kMaxMessageSize = 134217728;

  class Listener {
   public:
    // Virtual slots in this order are part of the interface.
    virtual ~Listener() = default;
    // The message may be a view over the channel's buffers: valid during the call only.
    virtual bool OnMessageReceived(const Message& message) = 0;
    virtual void OnChannelConnected(std::int32_t peer_pid) { (void)peer_pid; }
    virtual void OnChannelError() {}
  };

  class ChannelImpl;

  // Opens the pipe at once (server: creates it; client: opens it) and queues the hello.
  Channel(const std::string& channel_id, Mode mode, Listener* listener);
  ~Channel() override;

  // False when the pipe could not be created or opened, or its peer was refused.
  bool Connect();
  void Close();
  // False when the pipe was not created or opened, or has been closed since.
  bool IsOpen() const;
  bool Send(Message* message) override;
  // As Send, for a message that others follow at once: it waits for the next Send, so that the
  // messages leave together, in one write as far as they fit.
  bool Queue(Message* message);
  // The process id the peer's hello carried; 0 before.
  std::int32_t PeerPid() const;
  // While paused, nothing more is read from the pipe: the peer's writes wait in the socket.
  void PauseReading(bool paused);

  // "<pid>.<counter>.<random>"
  static std::string NewChannelId();
  // "<prefix>.<pid>.<counter>.<random>\<secret>" (no prefix and dot when the prefix is empty).
  static std::string NewSecretChannelId(const std::string& prefix);

 private:
  std::unique_ptr<ChannelImpl> channel_impl_;
};

}  // namespace IPC
