/*
 * Keeps one listening socket per socket path in this process and hands its connections to server
 * instances. Attach consults a process-wide registry of weak pointers keyed by path: an open
 * listener gains the instance, otherwise BindListening binds a fresh socket and replaces a file
 * whose connect is refused. AcceptWaiting drains queued connections and offers each to the
 * instances in order, answering busy when none takes it. The last Detach runs CloseSocket, which
 * unlinks the file only while it still has the recorded inode and drops the registry entry. The
 * registry mutex is always taken before a listener's own.
 */
#include "pipe/PipeListener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "base/ErrorCodes.h"
#include "pipe/NamedPipe.h"

namespace winport {
namespace {

constexpr int kListenBacklog = 16;
constexpr int kBindAttempts = 3;

std::mutex g_registry_mutex;
std::map<std::string, std::weak_ptr<PipeListener>>& Registry() {
  // Allocated and never deleted, so the map is never destroyed and stays usable however late a
  // listener detaches.
  static auto* registry = new std::map<std::string, std::weak_ptr<PipeListener>>();
  return *registry;
}

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  // At most sizeof(sun_path) - 1 bytes are copied and the zeroed struct supplies the terminator; a
  // longer path would be cut short without notice.
  std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof(address.sun_path) - 1));
  return address;
}

enum class Holder { kNobody, kLive, kUnknown };

// Who holds a socket file that is in the way: a connect that is refused means nobody listens.
Holder ProbeHolder(const std::string& path) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return Holder::kUnknown;
  const sockaddr_un address = AddressOf(path);
  const int result = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  const int error = errno;
  close(probe);
  // The probe socket is non-blocking, so EAGAIN or EINPROGRESS means a listener exists but has not
  // yet taken the connection; that still counts as live.
  if (result == 0 || error == EAGAIN || error == EINPROGRESS) return Holder::kLive;
  // ENOENT means the file vanished between the failed bind and the probe, so the next attempt can
  // bind.
  if (error == ECONNREFUSED || error == ENOENT) return Holder::kNobody;
  return Holder::kUnknown;
}

// A bound, listening socket at the path; -1 with the error when the name is held or cannot be bound.
int BindListening(const std::string& path, bool first_instance, DWORD* error) {
  const sockaddr_un address = AddressOf(path);
  // Attempts are bounded, so if a stale file keeps reappearing the loop ends after kBindAttempts
  // tries with ERROR_ACCESS_DENIED.
  for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      *error = ERROR_NOT_ENOUGH_MEMORY;
      return -1;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
      if (listen(fd, kListenBacklog) == 0) return fd;
      close(fd);
      // bind already created the file, so it is removed when listen fails, leaving no stale file
      // behind.
      unlink(path.c_str());
      *error = ERROR_INVALID_NAME;
      return -1;
    }
    const int bind_error = errno;
    close(fd);
    if (bind_error != EADDRINUSE) {
      *error = ERROR_INVALID_NAME;
      return -1;
    }
    switch (ProbeHolder(path)) {
      case Holder::kNobody:
        unlink(path.c_str());  // left by a server that is gone
        continue;
      case Holder::kLive:
        *error = first_instance ? ERROR_ACCESS_DENIED : ERROR_PIPE_BUSY;
        return -1;
      case Holder::kUnknown:
        *error = ERROR_ACCESS_DENIED;
        return -1;
    }
  }
  *error = ERROR_ACCESS_DENIED;
  return -1;
}

// A connection whose peer left before it was answered takes no instance.
bool PeerLeft(int fd) {
  // Timeout 0 checks without blocking; POLLRDHUP catches a peer that shut its end after
  // connecting.
  pollfd probe { fd, POLLRDHUP, 0 };
  return poll(&probe, 1, 0) > 0 && (probe.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace

std::shared_ptr<PipeListener> PipeListener::Attach(const std::string& socket_path, bool first_instance,
                                                   DWORD max_instances, NamedPipe* instance, DWORD* error) {
  std::lock_guard<std::mutex> registry_hold(g_registry_mutex);
  auto found = Registry().find(socket_path);
  // A missing entry or an expired weak pointer both leave listener null, which leads to binding a
  // new socket.
  std::shared_ptr<PipeListener> listener = found == Registry().end() ? nullptr : found->second.lock();
  if (listener) {
    std::lock_guard<std::mutex> hold(listener->mutex_);
    // fd_ below zero means the last Detach closed the socket while another owner still held this
    // object; a new listener is bound instead.
    if (listener->fd_ >= 0) {
      if (first_instance) {
        *error = ERROR_ACCESS_DENIED;
        return nullptr;
      }
      // For example, with max_instances 2 and two instances attached, a third gets
      // ERROR_PIPE_BUSY.
      if (listener->instances_.size() >= listener->max_instances_) {
        *error = ERROR_PIPE_BUSY;
        return nullptr;
      }
      listener->instances_.push_back(instance);
      return listener;
    }
  }
  const int fd = BindListening(socket_path, first_instance, error);
  if (fd < 0) return nullptr;
  struct stat info {};
  fstat(fd, &info);
  struct stat file {};
  // When the file cannot be examined, the identity comes from the socket itself through fstat.
  if (lstat(socket_path.c_str(), &file) != 0) file = info;
  listener = std::make_shared<PipeListener>(fd, socket_path, file.st_dev, file.st_ino, max_instances);
  listener->instances_.push_back(instance);
  // This overwrites any expired or closed entry for the same path.
  Registry()[socket_path] = listener;
  return listener;
}

PipeListener::PipeListener(int fd, std::string path, dev_t device, ino_t inode, DWORD max_instances)
    : fd_(fd), path_(std::move(path)), device_(device), inode_(inode), max_instances_(max_instances) {}

// Every instance detaches when it closes, which closes the socket; this only guards against a leak.
PipeListener::~PipeListener() {
  if (fd_ >= 0) close(fd_);
}

void PipeListener::Detach(NamedPipe* instance) {
  std::lock_guard<std::mutex> registry_hold(g_registry_mutex);
  std::lock_guard<std::mutex> hold(mutex_);
  // Erase-remove drops every copy of the pointer; an instance that is not listed changes nothing.
  instances_.erase(std::remove(instances_.begin(), instances_.end(), instance), instances_.end());
  if (instances_.empty()) CloseSocket();
}

// With the registry and the listener held. Removes the file only while it is still this socket's.
void PipeListener::CloseSocket() {
  if (fd_ < 0) return;
  struct stat file {};
  // The device and inode must match, so a file that another process bound at the same path
  // afterwards is left in place.
  if (lstat(path_.c_str(), &file) == 0 && file.st_dev == device_ && file.st_ino == inode_) unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
  auto found = Registry().find(path_);
  if (found != Registry().end()) {
    std::shared_ptr<PipeListener> current = found->second.lock();
    // The entry is erased only when it is this listener or expired, so a newer listener registered
    // under the path keeps its entry.
    if (!current || current.get() == this) Registry().erase(found);
  }
}

int PipeListener::DuplicateSocket() {
  std::lock_guard<std::mutex> hold(mutex_);
  // The duplicate can be closed by its watcher without touching fd_; F_DUPFD_CLOEXEC keeps
  // close-on-exec on the copy.
  return fd_ < 0 ? -1 : fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

void PipeListener::AcceptWaiting() {
  std::lock_guard<std::mutex> hold(mutex_);
  while (fd_ >= 0) {
    // The listening socket is non-blocking, so the loop ends on EAGAIN once the queue is empty.
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (PeerLeft(fd)) {
      close(fd);
      continue;
    }
    bool taken = false;
    for (NamedPipe* instance : instances_) {
      // instances_ is oldest first, so the oldest instance that accepts the fd gets the
      // connection. The instance's lock is taken inside the listener's, as the lock order
      // requires.
      if (instance->OfferClient(fd)) {
        taken = true;
        break;
      }
    }
    // No instance took the connection, so it is answered busy.
    if (!taken) NamedPipe::AnswerBusy(fd);
  }
}

}  // namespace winport
