/*
 * Implements a completion port on one epoll descriptor plus an eventfd that exists only to wake
 * waiters. Post queues a packet, and writes the eventfd when some thread is inside epoll_wait. Get
 * takes a queued packet first; otherwise it waits on epoll, hands each ready socket's token to its
 * object through Dispatch, and loops until a packet arrives or the deadline passes. One mutex
 * guards the queue, the sleeper count, the closed flag and every epoll_ctl call, so nothing
 * touches the descriptors after Close.
 */
#include "pipe/CompletionPort.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "base/HandleTable.h"

namespace winport {
namespace {

// Data of the eventfd's epoll registration; Get drains events that carry it instead of dispatching
// them.
constexpr std::uint64_t kWakeToken = 0;
// Events taken per epoll_wait; any more stay ready for the next pass of Get's loop.
constexpr int kEventsPerWait = 32;

}  // namespace

std::shared_ptr<CompletionPort> CompletionPort::Create() {
  int epoll_fd = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd < 0) return nullptr;
  int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd < 0) {
    close(epoll_fd);
    return nullptr;
  }
  epoll_event event {};
  event.events = EPOLLIN;
  event.data.u64 = kWakeToken;
  epoll_ctl(epoll_fd, EPOLL_CTL_ADD, wake_fd, &event);
  return std::shared_ptr<CompletionPort>(new CompletionPort(epoll_fd, wake_fd));
}

CompletionPort::~CompletionPort() { Close(); }

void CompletionPort::Close() {
  std::lock_guard<SpinningMutex> hold(mutex_);
  if (closed_) return;
  closed_ = true;
  close(epoll_fd_);
  close(wake_fd_);
}

void CompletionPort::Post(const CompletionPacket& packet) {
  bool wake;
  {
    std::lock_guard<SpinningMutex> hold(mutex_);
    if (closed_) return;
    packets_.push_back(packet);
    // Only counted sleepers need the eventfd written; a Get that has not yet checked the queue
    // will find this packet itself.
    wake = sleepers_ > 0;
  }
  if (wake) {
    std::uint64_t one = 1;
    // Written after the lock is released; the eventfd adds to its counter, so several posts before
    // a waiter drains it still cost one wake-up.
    ssize_t ignored = write(wake_fd_, &one, sizeof(one));
    (void)ignored;
  }
}

bool CompletionPort::Get(DWORD timeout_ms, CompletionPacket* packet) {
  using Clock = std::chrono::steady_clock;
  const bool infinite = timeout_ms == INFINITE;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeout_ms);
  for (;;) {
    int wait_ms = -1;
    if (!infinite) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // Example: a 100 ms wait woken after 30 ms by a dispatch that queued nothing loops with 70
      // ms left; a passed deadline becomes a 0 ms poll.
      wait_ms = left > 0 ? static_cast<int>(left) : 0;
    }
    // Only a sleeper needs the wake descriptor written; a poll that does not wait is none. (Polling
    // a while before sleeping made the sockets' hand-overs slower: the poller holds the processor
    // that the thread it is about to hear from may need.)
    const bool sleeps = wait_ms != 0;
    {
      std::lock_guard<SpinningMutex> hold(mutex_);
      if (closed_) return false;
      if (!packets_.empty()) {
        *packet = packets_.front();
        packets_.pop_front();
        return true;
      }
      // Counted before the lock is dropped, so a Post that lands between the queue check and
      // epoll_wait sees the sleeper and wakes the wait instead of leaving the packet until the
      // timeout.
      if (sleeps) ++sleepers_;
    }
    epoll_event events[kEventsPerWait];
    int count = epoll_wait(epoll_fd_, events, kEventsPerWait, wait_ms);
    if (sleeps) {
      std::lock_guard<SpinningMutex> hold(mutex_);
      --sleepers_;
    }
    for (int i = 0; i < count; ++i) {
      // Reading resets the eventfd counter; another woken thread that finds it zero gets EAGAIN,
      // as the descriptor is nonblocking, and goes on.
      if (events[i].data.u64 == kWakeToken) {
        std::uint64_t drained;
        ssize_t ignored = read(wake_fd_, &drained, sizeof(drained));
        (void)ignored;
        continue;
      }
      // Runs with mutex_ released, so OnReady may post packets or change its watch, both of which
      // take mutex_.
      Dispatch(events[i].data.u64, events[i].events);
    }
    if (count < 0 && errno != EINTR) return false;
    // Past the deadline the loop still makes one more pass if this pass's dispatches queued a
    // packet, so a zero timeout returns a completion its own poll produced.
    if (!infinite && Clock::now() >= deadline) {
      std::lock_guard<SpinningMutex> hold(mutex_);
      if (packets_.empty()) return false;
    }
  }
}

void CompletionPort::Dispatch(std::uint64_t token, std::uint32_t events) {
  // Clearing the low two bits recovers the handle: token 0x41 from a listening socket and 0x40
  // from the connection both look up handle 0x40. A handle that is gone or not a PollableObject
  // drops the event.
  HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(token & ~std::uint64_t { 3 }));
  auto object = HandleTable::LookupAs<PollableObject>(handle);
  if (object) object->OnReady(token, events);
}

bool CompletionPort::Watch(int fd, std::uint64_t token, std::uint32_t events, bool registered) {
  std::lock_guard<SpinningMutex> hold(mutex_);
  if (closed_) return false;
  epoll_event event {};
  event.events = events;
  event.data.u64 = token;
  // registered chooses modify over add; adding a descriptor this epoll already watches fails and
  // returns false.
  return epoll_ctl(epoll_fd_, registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) == 0;
}

void CompletionPort::Unwatch(int fd) {
  std::lock_guard<SpinningMutex> hold(mutex_);
  if (!closed_) epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
}

}  // namespace winport
