#pragma once
// A helper program started by a test, with its standard output on a pipe. Every wait is bounded; a
// child still running when the object goes is killed.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace statpost_test {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads output until a whole line arrives or the time is up; empty on time-out or end.
  std::string readLine(std::chrono::milliseconds timeout);
  // The exit code, or -1 when the child did not end in time (or ended by a signal).
  int wait(std::chrono::milliseconds timeout);
  void kill();
  pid_t pid() const { return m_pid; }

 private:
  pid_t m_pid { -1 };
  int m_output { -1 };
  std::string m_buffer;
  bool m_reaped { false };
};

}  // namespace statpost_test
