#pragma once
// A program (or a function in a forked copy of this process) started by a test as a real child
// process: its arguments and environment given, its standard output read line by line against a
// deadline, its standard input written line by line, and optionally run as another user. Every
// wait is bounded; a child still running when the object goes is killed and reaped.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ks_testing {

struct ChildProcessOptions {
  // "NAME=value" entries set on top of this process's environment, each replacing its namesake; a
  // bare "NAME" removes the variable.
  std::vector<std::string> environment;
  // The child drops to this user, with its primary group and no supplementary groups.
  std::optional<uid_t> user;
  // false: the child writes to this process's standard output. For a program that leaves
  // descendants behind, which would hold a captured output open.
  bool captureOutput { true };
  // Runs in the child after the rest of its set-up, before the program starts (a namespace or a
  // mount of its own); false fails the start.
  std::function<bool()> beforeStart;
};

class ChildProcess {
 public:
  using Options = ChildProcessOptions;

  // How a child ended, as waitpid reports it.
  struct Exit {
    int status { 0 };
    bool exited() const;
    int code() const;  // the exit code, or -1 when the child did not exit by itself
    bool killedBy(int signal) const;
  };

  // program: a path, or a bare name looked up on PATH. Throws std::runtime_error when it cannot
  // be started (not found, not executable, the user switch refused).
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments, Options options = {});
  // Runs body in a forked copy of this process; what it returns is the exit code.
  explicit ChildProcess(const std::function<int()>& body, Options options = {});
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return m_pid; }

  // The next whole line of output (without its line break); nullopt on time-out or end of output.
  std::optional<std::string> readLine(std::chrono::milliseconds deadline);
  // The next line that starts with the prefix, earlier lines skipped.
  std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds deadline);
  // All output up to its end; nullopt when the child still holds it open at the deadline.
  std::optional<std::string> readToEnd(std::chrono::milliseconds deadline);

  // Writes the line and a line break to the child's standard input; false once the child is gone.
  bool writeLine(const std::string& line);
  void closeInput();

  void kill(int signal = SIGKILL);
  // How the child ended; nullopt when it has not within the deadline (or was already reaped).
  std::optional<Exit> wait(std::chrono::milliseconds deadline);
  // Waits for the end and gives the exit code; -1 on time-out (the child is killed) or a signal.
  int exitCode(std::chrono::milliseconds deadline);

 private:
  // Runs in the child after its set-up; it reports a failure to start as an errno on the fd.
  using ChildMain = std::function<void(int report)>;
  void start(const ChildMain& childMain, const std::string& what, const Options& options);
  bool fillBuffer(std::chrono::steady_clock::time_point end);
  void release();

  pid_t m_pid { -1 };
  int m_output { -1 };
  int m_input { -1 };
  std::string m_buffer;
  bool m_reaped { false };
};

}  // namespace ks_testing
