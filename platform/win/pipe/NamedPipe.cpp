#include "pipe/NamedPipe.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <algorithm>

#include "base/ErrorCodes.h"
#include "base/LastError.h"

namespace winport {
namespace {

constexpr char kStatusAccepted = 'A';
constexpr char kStatusBusy = 'B';
// How long a client's open waits for the server's status byte; the server answers as soon as its
// I/O thread sees the connection, so this bounds only a server that hangs.
constexpr int kStatusWaitMs = 5000;
// The pipe's own input buffer, as large as a socket usually holds at once.
constexpr std::size_t kReadAheadSize = 64 * 1024;
// A writer waiting for room hears of it only once the socket's queue has drained to a quarter of
// its buffer, and the reader frees the queue one sent piece at a time: small pieces keep the queue
// draining smoothly, so the writer refills it before the reader runs dry.
constexpr std::size_t kSendPieceSize = 16 * 1024;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

NamedPipe::NamedPipe(bool server, int conn_fd) : server_(server), conn_fd_(conn_fd) {}

NamedPipe::~NamedPipe() { Close(); }

std::shared_ptr<NamedPipe> NamedPipe::CreateServer(const std::string& socket_path, bool first_instance,
                                                   DWORD max_instances, DWORD* error) {
  std::shared_ptr<NamedPipe> pipe(new NamedPipe(true, -1));
  std::shared_ptr<PipeListener> listener = PipeListener::Attach(socket_path, first_instance, max_instances, pipe.get(), error);
  if (!listener) return nullptr;
  std::lock_guard<std::mutex> hold(pipe->mutex_);
  pipe->listener_ = std::move(listener);
  return pipe;
}

std::shared_ptr<NamedPipe> NamedPipe::OpenClient(const std::string& socket_path, DWORD* error) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_path.data(), std::min(socket_path.size(), sizeof(address.sun_path) - 1));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    int saved = errno;
    close(fd);
    // A full backlog means the server is not taking connections: as busy as a taken instance. A
    // socket file that refuses is one left behind by a server that is gone.
    *error = saved == EAGAIN ? ERROR_PIPE_BUSY : ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  pollfd wait { fd, POLLIN, 0 };
  int ready;
  do {
    ready = poll(&wait, 1, kStatusWaitMs);
  } while (ready < 0 && errno == EINTR);
  char status = 0;
  ssize_t got = ready > 0 ? recv(fd, &status, 1, MSG_DONTWAIT) : -1;
  if (got != 1 || status != kStatusAccepted) {
    close(fd);
    *error = got == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PIPE_BUSY;
    return nullptr;
  }
  std::shared_ptr<NamedPipe> pipe(new NamedPipe(false, fd));
  std::lock_guard<std::mutex> hold(pipe->mutex_);
  pipe->ReadPeerCredentials();
  return pipe;
}

void NamedPipe::ReadPeerCredentials() {
  ucred credentials {};
  socklen_t size = sizeof(credentials);
  if (getsockopt(conn_fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0) {
    peer_known_ = true;
    peer_pid_ = credentials.pid;
    peer_uid_ = credentials.uid;
  }
}

BOOL NamedPipe::Associate(std::shared_ptr<CompletionPort> port, ULONG_PTR key, HANDLE self) {
  std::shared_ptr<PipeListener> listener = Listener();
  // The listening socket stays watched for good: every later connection gets its answer. Each
  // instance watches its own duplicate, as one port cannot watch one descriptor twice. Made outside
  // this pipe's lock: the listener locks the instances it offers a client to.
  const int listen_watch_fd = listener ? listener->DuplicateSocket() : -1;
  std::lock_guard<std::mutex> hold(mutex_);
  if (closed_ || port_) {
    if (listen_watch_fd >= 0) close(listen_watch_fd);
    return Fail(ERROR_INVALID_PARAMETER);
  }
  port_ = std::move(port);
  key_ = key;
  token_ = reinterpret_cast<std::uintptr_t>(self);
  listen_watch_fd_ = listen_watch_fd;
  if (listen_watch_fd_ >= 0) port_->Watch(listen_watch_fd_, token_ | 1, EPOLLIN, false);
  WatchConnection();
  return TRUE;
}

std::shared_ptr<PipeListener> NamedPipe::Listener() {
  std::lock_guard<std::mutex> hold(mutex_);
  return listener_;
}

BOOL NamedPipe::Connect(OVERLAPPED* overlapped) {
  std::shared_ptr<PipeListener> listener;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (closed_ || !server_) return Fail(ERROR_INVALID_HANDLE);
    if (!overlapped || !port_) return Fail(ERROR_INVALID_PARAMETER);
    if (accept_.overlapped) return Fail(ERROR_PIPE_LISTENING);
    disconnected_ = false;
    listener = listener_;
  }
  // Outside this pipe's lock: the listener locks the instances it offers a client to.
  if (listener) listener->AcceptWaiting();
  std::lock_guard<std::mutex> hold(mutex_);
  if (closed_) return Fail(ERROR_INVALID_HANDLE);
  if (accept_.overlapped) return Fail(ERROR_PIPE_LISTENING);
  if (conn_fd_ >= 0) {
    pollfd probe { conn_fd_, POLLRDHUP, 0 };
    if (poll(&probe, 1, 0) > 0 && (probe.revents & (POLLRDHUP | POLLHUP))) return Fail(ERROR_NO_DATA);
    return Fail(ERROR_PIPE_CONNECTED);
  }
  accept_.overlapped = overlapped;
  return Fail(ERROR_IO_PENDING);
}

BOOL NamedPipe::Disconnect() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (closed_ || !server_) return Fail(ERROR_INVALID_HANDLE);
  for (Operation* operation : { &accept_, &read_, &write_ }) {
    if (operation->overlapped) Complete(*operation, 0, ERROR_PIPE_NOT_CONNECTED);
  }
  if (conn_fd_ >= 0) {
    if (conn_watched_ && port_) port_->Unwatch(conn_fd_);
    close(conn_fd_);
  }
  conn_watched_ = false;
  conn_fd_ = -1;
  peer_known_ = false;
  read_ahead_begin_ = read_ahead_end_ = 0;
  disconnected_ = true;
  return TRUE;
}

BOOL NamedPipe::Read(void* buffer, DWORD size, DWORD* bytes_read, OVERLAPPED* overlapped) {
  return Start(read_, &NamedPipe::TryReceive, ERROR_BROKEN_PIPE, static_cast<char*>(buffer), size, bytes_read, overlapped);
}

BOOL NamedPipe::Write(const void* buffer, DWORD size, DWORD* bytes_written, OVERLAPPED* overlapped) {
  return Start(write_, &NamedPipe::TrySend, ERROR_NO_DATA, static_cast<char*>(const_cast<void*>(buffer)), size,
               bytes_written, overlapped);
}

// One read or write: finished at once (TRUE, and its completion is still queued), failed at once
// (FALSE with the error, nothing queued) or pending until the socket is ready. What a write could
// not send at once stays with the operation for its next writable moment.
BOOL NamedPipe::Start(Operation& slot, Progress (NamedPipe::*attempt)(Operation&), DWORD broken_error, char* buffer,
                      DWORD size, DWORD* transferred, OVERLAPPED* overlapped) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (closed_) return Fail(ERROR_INVALID_HANDLE);
  if (!overlapped || !port_ || slot.overlapped) return Fail(ERROR_INVALID_PARAMETER);
  if (conn_fd_ < 0) return Fail(ERROR_PIPE_LISTENING);
  if (transferred) *transferred = 0;
  Operation operation { overlapped, buffer, size, 0 };
  switch ((this->*attempt)(operation)) {
    case kFinished:
      if (transferred) *transferred = static_cast<DWORD>(operation.done);
      Complete(operation, static_cast<DWORD>(operation.done), ERROR_SUCCESS);
      return TRUE;
    case kBroken:
      return Fail(broken_error);
    case kWouldBlock:
      break;
  }
  slot = operation;
  WatchConnection();
  return Fail(ERROR_IO_PENDING);
}

// Reads come out of the pipe's own buffer, which one receive fills with what the socket holds: a
// reader that asks for small pieces costs one system call per buffer, not one per piece. A read as
// large as that buffer takes the socket's bytes straight.
NamedPipe::Progress NamedPipe::TryReceive(Operation& operation) {
  if (read_ahead_begin_ == read_ahead_end_) {
    if (operation.size >= kReadAheadSize) return Receive(operation.buffer, operation.size, &operation.done);
    if (read_ahead_.empty()) read_ahead_.resize(kReadAheadSize);
    std::size_t got = 0;
    Progress progress = Receive(read_ahead_.data(), read_ahead_.size(), &got);
    if (progress != kFinished) return progress;
    read_ahead_begin_ = 0;
    read_ahead_end_ = got;
  }
  std::size_t take = std::min(operation.size, read_ahead_end_ - read_ahead_begin_);
  std::memcpy(operation.buffer, read_ahead_.data() + read_ahead_begin_, take);
  read_ahead_begin_ += take;
  operation.done = take;
  return kFinished;
}

NamedPipe::Progress NamedPipe::Receive(char* buffer, std::size_t size, std::size_t* received) {
  ssize_t got;
  do {
    got = recv(conn_fd_, buffer, size, MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kWouldBlock;
  if (got <= 0) return kBroken;
  *received = static_cast<std::size_t>(got);
  return kFinished;
}

NamedPipe::Progress NamedPipe::TrySend(Operation& operation) {
  while (operation.done < operation.size) {
    std::size_t piece = std::min(operation.size - operation.done, kSendPieceSize);
    ssize_t sent = send(conn_fd_, operation.buffer + operation.done, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      operation.done += static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return kWouldBlock;
    } else {
      return kBroken;
    }
  }
  return kFinished;
}

void NamedPipe::Complete(Operation& operation, DWORD bytes, DWORD error) {
  OVERLAPPED* overlapped = operation.overlapped;
  operation = Operation();
  overlapped->Internal = error;
  overlapped->InternalHigh = bytes;
  port_->Post(CompletionPacket { bytes, key_, overlapped, error });
}

BOOL NamedPipe::Cancel() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (closed_) return Fail(ERROR_INVALID_HANDLE);
  for (Operation* operation : { &accept_, &read_, &write_ }) {
    if (operation->overlapped) Complete(*operation, 0, ERROR_OPERATION_ABORTED);
  }
  WatchConnection();
  return TRUE;
}

void NamedPipe::Close() {
  std::shared_ptr<PipeListener> listener;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (closed_) return;
    closed_ = true;
    for (Operation* operation : { &accept_, &read_, &write_ }) {
      if (operation->overlapped) Complete(*operation, 0, ERROR_OPERATION_ABORTED);
    }
    if (port_) {
      if (listen_watch_fd_ >= 0) port_->Unwatch(listen_watch_fd_);
      if (conn_watched_) port_->Unwatch(conn_fd_);
    }
    conn_watched_ = false;
    if (listen_watch_fd_ >= 0) close(listen_watch_fd_);
    if (conn_fd_ >= 0) close(conn_fd_);
    listen_watch_fd_ = conn_fd_ = -1;
    port_.reset();
    listener.swap(listener_);
  }
  // Outside this pipe's lock, as the listener locks its instances.
  if (listener) listener->Detach(this);
}

void NamedPipe::OnReady(std::uint64_t token, std::uint32_t) {
  if (token & 1) {
    if (std::shared_ptr<PipeListener> listener = Listener()) listener->AcceptWaiting();
    return;
  }
  std::lock_guard<std::mutex> hold(mutex_);
  if (closed_) return;
  {
    if (read_.overlapped) {
      switch (TryReceive(read_)) {
        case kFinished: Complete(read_, static_cast<DWORD>(read_.done), ERROR_SUCCESS); break;
        case kBroken: Complete(read_, 0, ERROR_BROKEN_PIPE); break;
        case kWouldBlock: break;
      }
    }
    if (write_.overlapped) {
      switch (TrySend(write_)) {
        case kFinished: Complete(write_, static_cast<DWORD>(write_.done), ERROR_SUCCESS); break;
        case kBroken: Complete(write_, 0, ERROR_NO_DATA); break;
        case kWouldBlock: break;
      }
    }
  }
  WatchConnection();
}

bool NamedPipe::OfferClient(int fd) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (closed_ || disconnected_ || conn_fd_ >= 0) return false;
  if (send(fd, &kStatusAccepted, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
    close(fd);  // gone before it could be answered; the instance stays free
    return true;
  }
  conn_fd_ = fd;
  ReadPeerCredentials();
  if (accept_.overlapped) Complete(accept_, 0, ERROR_SUCCESS);
  WatchConnection();
  return true;
}

void NamedPipe::AnswerBusy(int fd) {
  send(fd, &kStatusBusy, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  close(fd);
}

// The connected socket is watched edge-triggered for its whole life: an operation that cannot
// finish at once is retried on the next edge, and an idle socket costs nothing. It is watched for
// room to write only while a write waits for some, as the peer's every read would otherwise wake
// this side. No edge is lost: Read and Write always try the socket themselves before they wait for
// one, and a changed watch reports what is ready at once.
void NamedPipe::WatchConnection() {
  if (!port_ || conn_fd_ < 0) return;
  const std::uint32_t events = EPOLLIN | EPOLLRDHUP | EPOLLET | (write_.overlapped ? EPOLLOUT : 0u);
  if (conn_watched_ && events == watched_events_) return;
  if (port_->Watch(conn_fd_, token_, events, conn_watched_)) {
    conn_watched_ = true;
    watched_events_ = events;
  }
}

BOOL NamedPipe::ClientProcessId(ULONG* pid) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (closed_) return Fail(ERROR_INVALID_HANDLE);
  if (!server_) {
    *pid = static_cast<ULONG>(getpid());
    return TRUE;
  }
  if (!peer_known_) return Fail(ERROR_PIPE_NOT_CONNECTED);
  *pid = static_cast<ULONG>(peer_pid_);
  return TRUE;
}

BOOL NamedPipe::ServerProcessId(ULONG* pid) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (closed_) return Fail(ERROR_INVALID_HANDLE);
  if (server_) {
    *pid = static_cast<ULONG>(getpid());
    return TRUE;
  }
  if (!peer_known_) return Fail(ERROR_PIPE_NOT_CONNECTED);
  *pid = static_cast<ULONG>(peer_pid_);
  return TRUE;
}

BOOL NamedPipe::PeerUserId(ULONG* uid) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (closed_) return Fail(ERROR_INVALID_HANDLE);
  if (!peer_known_) return Fail(ERROR_PIPE_NOT_CONNECTED);
  *uid = static_cast<ULONG>(peer_uid_);
  return TRUE;
}

}  // namespace winport
