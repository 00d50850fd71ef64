#pragma once
// The named-pipe end behind IPC::Channel. All pipe I/O is overlapped and completes through the
// I/O loop of the IPC I/O thread, which calls OnIoCompletion. At most one read and one write are in
// flight; messages leave in queue order. Small messages that wait together leave in one write,
// gathered into one buffer; the others are written straight from their own.
//
// Threads: constructed on the creating thread before the I/O thread sees it; everything else on
// the I/O thread, so it holds no lock.

#include <cstdint>
#include <memory>
#include <deque>
#include <string>
#include <vector>

#include "base/WinTypes.h"
#include "ipc/Channel.h"
#include "ipc/ChannelReader.h"
#include "vpbase/MessageLoop.h"
#include "vpbase/WeakPtr.h"

namespace IPC {

class Channel::ChannelImpl : public internal::ChannelReader, public base::MessagePumpForIO::IOHandler {
 public:
  using IOContext = base::MessagePumpForIO::IOContext;

  // A peer that stops reading must not make this process hold its messages without limit. What
  // their senders account for (Message::accounted) they bound themselves, and it waits however
  // long the peer takes; of the rest (replies to the peer's requests, say) twice the largest
  // message may wait, then the channel is closed.
  static constexpr std::uint64_t kMaxQueuedBytes = 2 * Channel::kMaxMessageSize;

  ChannelImpl(const std::string& channel_id, Mode mode, Listener* listener);
  ~ChannelImpl() override;

  bool Connect();
  void Close();
  bool Send(Message* message);
  bool Queue(Message* message);
  std::int32_t PeerPid() const { return peer_pid_; }
  void PauseReading(bool paused);
  bool IsOpen() const { return pipe_ != INVALID_HANDLE_VALUE; }

  void OnIoCompletion(IOContext* context, DWORD bytes_transferred, DWORD error) override;

  // The pipe path for a channel id, and the secret the id carries (0 for none). False for an id
  // that no pipe may be made from: a zero byte, a path longer than a pipe path may be, or a secret
  // part that is not a decimal number in 1..2147483647 after a backslash at index 1 or later.
  static bool PipeNameFor(const std::string& channel_id, std::u16string* pipe_name, std::int32_t* secret);

 protected:
  ReadState ReadChunk(char* buffer, int capacity, int* bytes_read) override;
  bool AcceptsMessage(const Message& message) override;
  bool OnInputDrained() override;
  bool OnHelloMessage(const Message& message) override;

 private:
  struct State {
    explicit State(ChannelImpl* channel);
    IOContext context;
    bool is_pending = false;
  };

  bool OpenPipe(const std::string& channel_id, Mode mode);
  bool AcceptClient();
  bool WriteNext(IOContext* context, DWORD bytes_written);
  // The bytes of the next write; sets how many queued messages they hold.
  void NextWrite(const char** bytes, std::size_t* size);
  bool PeerIsSameUser();
  void LogPeerPidMismatch(std::int32_t claimed_pid);
  void CloseAndReportError();
  // Cancels and waits for the outstanding I/O and drops unsent messages; closes the pipe, or drops
  // its client and keeps the instance (held_pipe_) until Close.
  void Stop(bool keep_instance);

  State input_state_;
  State output_state_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  HANDLE held_pipe_ = INVALID_HANDLE_VALUE;  // a failed server end's instance, until Close
  std::string pipe_name_;  // for log lines
  bool server_ = false;
  std::int32_t peer_pid_ = 0;
  std::deque<std::unique_ptr<Message>> output_queue_;
  std::uint64_t queued_bytes_ = 0;  // of the messages in output_queue_ that are not accounted
  std::size_t writing_count_ = 0;   // messages at the queue's front that the pending write carries
  std::vector<char> write_batch_;   // the gathered messages of the pending write
  bool waiting_connect_;
  bool validate_client_ = false;
  bool reading_paused_ = false;
  bool read_deferred_ = false;  // a read was due while reading was paused
  std::int32_t client_secret_ = 0;
  base::WeakPtrFactory<ChannelImpl> weak_factory_ { this };
};

}  // namespace IPC
