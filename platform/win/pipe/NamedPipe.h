#pragma once
// One named-pipe end: a server instance (its share of the name's listening socket plus the one
// accepted client) or a client end (a connected socket). Operations are overlapped: what cannot
// finish at once waits for the socket to become ready, which the completion port the pipe is
// associated with reports.
//
// Every connection the name's listening socket receives is answered with a status byte before any
// pipe byte: accepted for an instance's client, busy when every instance has one. A client that
// arrives before the accept is taken at once (the later accept reports ERROR_PIPE_CONNECTED) as soon
// as any instance of the name looks at the listening socket.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/KernelObject.h"
#include "pipe/CompletionPort.h"
#include "pipe/PipeApi.h"
#include "pipe/PipeListener.h"

namespace winport {

class NamedPipe : public KernelObject, public PollableObject {
 public:
  // socket_path: the socket file (see PipeFolder.h).
  static std::shared_ptr<NamedPipe> CreateServer(const std::string& socket_path, bool first_instance,
                                                 DWORD max_instances, DWORD* error);
  static std::shared_ptr<NamedPipe> OpenClient(const std::string& socket_path, DWORD* error);
  ~NamedPipe() override;

  // The Win32 operations; failures set the last error.
  BOOL Connect(OVERLAPPED* overlapped);
  BOOL Disconnect();
  BOOL Read(void* buffer, DWORD size, DWORD* bytes_read, OVERLAPPED* overlapped);
  BOOL Write(const void* buffer, DWORD size, DWORD* bytes_written, OVERLAPPED* overlapped);
  BOOL Cancel();
  BOOL Associate(std::shared_ptr<CompletionPort> port, ULONG_PTR key, HANDLE self);
  BOOL ClientProcessId(ULONG* pid);
  BOOL ServerProcessId(ULONG* pid);
  BOOL PeerUserId(ULONG* uid);

  void Close() override;
  void OnReady(std::uint64_t token, std::uint32_t events) override;

  // From the name's listener: takes the accepted connection as this instance's client when it has
  // none (true; the connection is then this instance's, also when it could not be answered).
  bool OfferClient(int fd);
  // Tells a connection that no instance is free, and closes it.
  static void AnswerBusy(int fd);

 private:
  struct Operation {
    OVERLAPPED* overlapped = nullptr;  // null: no operation pending
    char* buffer = nullptr;
    std::size_t size = 0;
    std::size_t done = 0;
  };

  enum Progress { kFinished, kWouldBlock, kBroken };

  NamedPipe(bool server, int conn_fd);

  BOOL Start(Operation& slot, Progress (NamedPipe::*attempt)(Operation&), DWORD broken_error, char* buffer, DWORD size,
             DWORD* transferred, OVERLAPPED* overlapped);

  // All with mutex_ held.
  Progress TryReceive(Operation& operation);
  // One receive of at most size bytes.
  Progress Receive(char* buffer, std::size_t size, std::size_t* received);
  Progress TrySend(Operation& operation);
  void Complete(Operation& operation, DWORD bytes, DWORD error);
  void WatchConnection();
  std::shared_ptr<PipeListener> Listener();
  void ReadPeerCredentials();

  const bool server_;
  std::mutex mutex_;
  std::shared_ptr<PipeListener> listener_;  // server instances only, until closed
  int listen_watch_fd_ = -1;                // this instance's duplicate of the listening socket
  int conn_fd_;
  bool closed_ = false;
  bool disconnected_ = false;  // takes no client until the next Connect
  std::shared_ptr<CompletionPort> port_;
  ULONG_PTR key_ = 0;
  std::uint64_t token_ = 0;
  bool conn_watched_ = false;
  std::uint32_t watched_events_ = 0;  // while conn_watched_
  Operation accept_;
  Operation read_;
  Operation write_;
  std::vector<char> read_ahead_;  // received, not yet read; allocated on the first read
  std::size_t read_ahead_begin_ = 0;
  std::size_t read_ahead_end_ = 0;
  bool peer_known_ = false;
  pid_t peer_pid_ = 0;
  uid_t peer_uid_ = 0;
};

}  // namespace winport
