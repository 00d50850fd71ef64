#pragma once
// A completion port over epoll: a queue of completion packets plus the readiness of the sockets of
// the objects associated with it. Waiting on the port drives those objects: a readable or writable
// socket lets its object finish a pending operation, which queues the operation's packet.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "base/KernelObject.h"
#include "base/SpinningMutex.h"
#include "pipe/PipeApi.h"

namespace winport {

struct CompletionPacket {
  DWORD bytes = 0;
  ULONG_PTR key = 0;
  OVERLAPPED* overlapped = nullptr;
  DWORD error = 0;
};

// An object whose sockets a port watches; the port tells it which of them became ready.
class PollableObject {
 public:
  virtual void OnReady(std::uint64_t token, std::uint32_t events) = 0;

 protected:
  ~PollableObject() = default;
};

class CompletionPort : public KernelObject {
 public:
  // Null (and errno) when the kernel refused an epoll or event descriptor.
  static std::shared_ptr<CompletionPort> Create();
  ~CompletionPort() override;

  void Close() override;

  void Post(const CompletionPacket& packet);
  // False when the time ran out (INFINITE waits without limit).
  bool Get(DWORD timeout_ms, CompletionPacket* packet);

  // The token names the watched socket to its object: the handle's value, plus 1 for a listening
  // socket. The low bits of a handle are free, as handles are multiples of four.
  bool Watch(int fd, std::uint64_t token, std::uint32_t events, bool registered);
  void Unwatch(int fd);

 private:
  CompletionPort(int epoll_fd, int wake_fd) : epoll_fd_(epoll_fd), wake_fd_(wake_fd) {}
  void Dispatch(std::uint64_t token, std::uint32_t events);

  const int epoll_fd_;
  const int wake_fd_;
  SpinningMutex mutex_;
  std::deque<CompletionPacket> packets_;  // under mutex_
  int sleepers_ = 0;                      // under mutex_: threads inside epoll_wait
  bool closed_ = false;                   // under mutex_
};

}  // namespace winport
