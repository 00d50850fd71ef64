#pragma once
// Owner of one file descriptor: closes it when the owner goes or takes another, once; a move hands
// it on. For code that would otherwise close by hand on every path out.

#include <unistd.h>

#include <utility>

namespace winport {

class ScopedFd {
 public:
  ScopedFd() = default;
  explicit ScopedFd(int fd) : m_fd(fd) {}
  ~ScopedFd() { reset(); }
  ScopedFd(ScopedFd&& other) noexcept : m_fd(other.release()) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;

  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  explicit operator bool() const { return valid(); }

  // Gives the descriptor up without closing it.
  int release() { return std::exchange(m_fd, -1); }
  // Closes the descriptor held (if any) and holds `fd` instead.
  void reset(int fd = -1) {
    if (fd == m_fd) return;
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd { -1 };
};

}  // namespace winport
