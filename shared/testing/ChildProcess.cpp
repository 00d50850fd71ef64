/*
 * Starts a child process, either by executing a program found on PATH or by forking to run a
 * function. The child gets a merged environment, an optional user switch, a stdin pipe and, when
 * asked, a captured stdout. A close-on-exec report pipe tells the parent whether the start worked:
 * a successful exec closes it unwritten, while a failure writes errno into it. Output is buffered
 * and read by lines or to the end against deadlines; wait reaps the child by polling waitpid, and
 * the destructor kills and reaps a child still running.
 */
#include "testing/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "testing/WaitUntil.h"

extern char** environ;

namespace ks_testing {

namespace {

constexpr std::chrono::seconds kReapDeadline { 10 };

// A name containing a slash is used as given. Otherwise the first executable match in PATH is
// taken, or in "/usr/bin:/bin" when PATH is unset. With no match, the bare name goes on to execve,
// whose failure comes back through the report pipe.
std::string Resolve(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return program;
}

// Environ entries whose name matches an override are dropped; overrides containing '=' are then
// added, and those without one only remove. Example: {"HOME=/x", "DISPLAY"} replaces HOME and
// removes DISPLAY.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> merged;
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry(*variable);
    bool replaced = false;
    for (const std::string& override : overrides) replaced = replaced || nameOf(override) == nameOf(entry);
    if (!replaced) merged.push_back(entry);
  }
  for (const std::string& override : overrides) {
    if (override.find('=') != std::string::npos) merged.push_back(override);
  }
  return merged;
}

// The pointers point into texts, which must stay alive and unchanged while the pointers are used;
// a null ends the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

gid_t PrimaryGroupOf(uid_t user) {
  passwd entry {};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_gid;
  // With no passwd entry, the uid's number is used as the group.
  return static_cast<gid_t>(user);
}

// Runs in the child, where only async-signal-safe calls are sound: the parent may have other threads.
[[noreturn]] void FailInChild(int report) {
  const int error = errno;
  [[maybe_unused]] ssize_t ignored = write(report, &error, sizeof error);
  _exit(127);
}

}  // namespace

bool ChildProcess::Exit::exited() const { return WIFEXITED(status); }

int ChildProcess::Exit::code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

bool ChildProcess::Exit::killedBy(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments, Options options) {
  // Everything that allocates is built before fork, so the child only has to call execve.
  const std::string path = Resolve(program);
  std::vector<std::string> argumentTexts { path };
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environmentTexts = MergedEnvironment(options.environment);
  std::vector<char*> argv = Pointers(argumentTexts);
  std::vector<char*> envp = Pointers(environmentTexts);
  start(
      [&](int report) {
        execve(path.c_str(), argv.data(), envp.data());
        FailInChild(report);
      },
      program, options);
}

ChildProcess::ChildProcess(const std::function<int()>& body, Options options) {
  std::vector<std::string> environmentTexts = MergedEnvironment(options.environment);
  start(
      [&](int report) {
        // Closing the report pipe tells the parent that the start succeeded, so a failing body
        // shows up in the exit code and not as a start error.
        close(report);
        // The merged list is the whole environment: what it removes must go too.
        clearenv();
        for (const std::string& entry : environmentTexts) putenv(const_cast<char*>(entry.c_str()));
        // _exit skips the atexit handlers and static destructors inherited from the parent.
        _exit(body());
      },
      "a forked child", options);
}

void ChildProcess::start(const ChildMain& childMain, const std::string& what, const Options& options) {
  int output[2] { -1, -1 };
  int input[2] { -1, -1 };
  int report[2] { -1, -1 };
  if ((options.captureOutput && pipe2(output, O_CLOEXEC) != 0) || pipe2(input, O_CLOEXEC) != 0 ||
      pipe2(report, O_CLOEXEC) != 0) {
    for (int fd : { output[0], output[1], input[0], input[1], report[0], report[1] }) {
      if (fd >= 0) close(fd);
    }
    throw std::runtime_error("no pipes for " + what);
  }
  // Looked up before fork, because getpwuid_r is not async-signal-safe and so cannot be called in
  // the child.
  const gid_t group = options.user ? PrimaryGroupOf(*options.user) : 0;

  m_pid = fork();
  if (m_pid == 0) {
    if (options.captureOutput && dup2(output[1], STDOUT_FILENO) < 0) FailInChild(report[1]);
    // dup2 leaves the duplicate without close-on-exec, so stdin survives exec while the pipe's own
    // ends close.
    if (dup2(input[0], STDIN_FILENO) < 0) FailInChild(report[1]);
    // Supplementary groups first: setgid leaves them, and they would keep this user's rights.
    if (options.user &&
        (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(*options.user) != 0)) {
      FailInChild(report[1]);
    }
    // A hook that returns false counts as a failed start.
    if (options.beforeStart && !options.beforeStart()) FailInChild(report[1]);
    childMain(report[1]);
    FailInChild(report[1]);
  }

  // Saved here because the close calls below can change errno.
  const int forkError = errno;
  if (options.captureOutput) close(output[1]);
  close(input[0]);
  // The parent drops the child's ends so that its reads see end-of-file once the child has exited
  // or executed.
  close(report[1]);
  m_output = output[0];
  m_input = input[1];
  int childError = 0;
  ssize_t got = -1;
  if (m_pid > 0) {
    // Zero bytes mean the write end was closed, by exec or by the forked function; a positive
    // count carries the child's errno.
    do got = read(report[0], &childError, sizeof childError);
    while (got < 0 && errno == EINTR);
  }
  close(report[0]);
  if (m_pid < 0 || got > 0) {
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    // Marked as reaped, so the destructor will not kill or wait again.
    m_reaped = true;
    release();
    throw std::runtime_error("cannot start " + what + ": " + std::strerror(m_pid < 0 ? forkError : childError));
  }
}

ChildProcess::~ChildProcess() {
  if (m_pid > 0 && !m_reaped) {
    kill();
    wait(kReapDeadline);
  }
  release();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)),
      m_output(std::exchange(other.m_output, -1)),
      m_input(std::exchange(other.m_input, -1)),
      m_buffer(std::move(other.m_buffer)),
      m_reaped(std::exchange(other.m_reaped, false)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  // The child held so far goes with `taken`.
  ChildProcess taken(std::move(other));
  // Because other is taken into a local first, a self-move keeps the child: the swaps hand
  // everything back and taken ends up empty.
  std::swap(m_pid, taken.m_pid);
  std::swap(m_output, taken.m_output);
  std::swap(m_input, taken.m_input);
  std::swap(m_buffer, taken.m_buffer);
  std::swap(m_reaped, taken.m_reaped);
  return *this;
}

void ChildProcess::release() {
  if (m_output >= 0) close(m_output);
  if (m_input >= 0) close(m_input);
  m_output = -1;
  m_input = -1;
}

// Returns true when bytes were added. It returns false at the deadline, on a poll error, or at the
// end of output, which also closes the output so that later calls fail at once.
bool ChildProcess::fillBuffer(std::chrono::steady_clock::time_point end) {
  if (m_output < 0) return false;
  for (;;) {
    // Rounded up, so that a read never gives up before its deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready { m_output, POLLIN, 0 };
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno != EINTR) return false;
    if (polled <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(m_output, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      close(m_output);
      m_output = -1;
      return false;
    }
    m_buffer.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
}

// The returned line has no '\n'. A line already buffered comes back even after the deadline, and a
// final fragment without a newline stays in the buffer for readToEnd.
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const std::size_t newline = m_buffer.find('\n');
    if (newline != std::string::npos) {
      std::string line = m_buffer.substr(0, newline);
      m_buffer.erase(0, newline + 1);
      return line;
    }
    if (!fillBuffer(end)) return std::nullopt;
  }
}

std::optional<std::string> ChildProcess::waitForLine(const std::string& prefix, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // One deadline covers all the reads; clamping it to zero lets buffered lines be checked after
    // it has passed. Lines that lack the prefix are dropped.
    std::optional<std::string> line = readLine(std::max(left, std::chrono::milliseconds(0)));
    if (!line || line->compare(0, prefix.size(), prefix) == 0) return line;
  }
}

std::optional<std::string> ChildProcess::readToEnd(std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (fillBuffer(end)) {
  }
  // If the output is still open at the deadline, the result is null and the buffer is kept.
  if (m_output >= 0) return std::nullopt;
  return std::exchange(m_buffer, std::string());
}

bool ChildProcess::writeLine(const std::string& line) {
  if (m_input < 0) return false;
  // A child that is gone must fail the write, not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  const std::string text = line + "\n";
  return write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::closeInput() {
  if (m_input >= 0) close(m_input);
  m_input = -1;
}

void ChildProcess::kill(int signal) {
  // Skipped after reaping, because by then the pid may belong to another process.
  if (m_pid > 0 && !m_reaped) ::kill(m_pid, signal);
}

std::optional<ChildProcess::Exit> ChildProcess::wait(std::chrono::milliseconds deadline) {
  if (m_pid <= 0 || m_reaped) return std::nullopt;
  Exit exit;
  // Only the first successful wait returns the exit; later calls give null.
  m_reaped = WaitUntil([&] { return waitpid(m_pid, &exit.status, WNOHANG) == m_pid; }, deadline);
  if (!m_reaped) return std::nullopt;
  return exit;
}

int ChildProcess::exitCode(std::chrono::milliseconds deadline) {
  const std::optional<Exit> exit = wait(deadline);
  // If the child has not ended in time, it is signalled and left for the destructor to reap, and
  // the result is -1, as for a death by a signal.
  if (!exit) kill();
  return exit ? exit->code() : -1;
}

}  // namespace ks_testing
