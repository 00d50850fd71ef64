#include "kernel/Process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <initializer_list>

#include "base/ErrorCodes.h"
#include "base/ErrorFromErrno.h"
#include "base/LastError.h"
#include "kernel/KernelObject.h"
#include "kernel/TextConversion.h"

extern char** environ;

namespace winport {
namespace {

// Called through syscall(): this C library's <sys/pidfd.h> lacks C++ linkage.
int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
int PidfdKill(int pidfd) { return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0)); }

class ProcessObject : public KernelObject {
 public:
  ProcessObject(pid_t pid, int pidfd, bool ownChild) : m_pid(pid), m_pidfd(pidfd), m_ownChild(ownChild) {}

  ~ProcessObject() override {
    reapIfEnded();
    close(m_pidfd);
  }

  DWORD wait(DWORD milliseconds) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      int timeout = -1;
      if (milliseconds != INFINITE) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(left, INT_MAX)));
      }
      pollfd entry{m_pidfd, POLLIN, 0};
      const int ready = poll(&entry, 1, timeout);
      if (ready > 0) {
        reapIfEnded();
        return WAIT_OBJECT_0;
      }
      if (ready == 0) return WAIT_TIMEOUT;
      if (errno != EINTR) {
        SetLastErrorFromErrno(errno);
        return WAIT_FAILED;
      }
    }
  }

  bool terminate() {
    if (PidfdKill(m_pidfd) == 0) return true;
    SetLastError(errno == ESRCH ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    return false;
  }

 private:
  // Our own children stay zombies until reaped; the pid cannot be reused before that.
  void reapIfEnded() {
    if (!m_ownChild || m_reaped) return;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) m_reaped = true;
  }

  pid_t m_pid;
  int m_pidfd;
  bool m_ownChild;
  std::atomic<bool> m_reaped{false};
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<std::string> SplitParameters(std::u16string_view commandLine) {
  std::vector<std::string> arguments;
  std::size_t pos = 0;
  while (pos < commandLine.size()) {
    while (pos < commandLine.size() && IsBlank(commandLine[pos])) ++pos;
    if (pos >= commandLine.size()) break;
    std::u16string argument;
    bool quoted = false;
    for (; pos < commandLine.size(); ++pos) {
      const char16_t c = commandLine[pos];
      if (c == u'"') {
        quoted = !quoted;
      } else if (IsBlank(c) && !quoted) {
        break;
      } else {
        argument += c;
      }
    }
    arguments.push_back(Utf16ToUtf8(argument));
  }
  return arguments;
}

}  // namespace winport

namespace {

// argv for `applicationName` and `commandLine`, as CreateProcessW gives it.
std::vector<std::string> ArgumentsOf(LPCWSTR applicationName, LPCWSTR commandLine) {
  std::vector<std::string> arguments{winport::Utf16ToUtf8(applicationName)};
  if (commandLine != nullptr) {
    for (std::string& argument : winport::SplitParameters(commandLine)) arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::vector<char*> PointersTo(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

// The handle of a child just started; FALSE (the child ended) when no pidfd can be had for it.
BOOL RegisterChild(pid_t pid, PROCESS_INFORMATION* processInformation) {
  const int pidfd = winport::PidfdOpen(pid);
  if (pidfd < 0) {
    // Cannot happen for an unreaped child short of running out of descriptors; don't leave it behind.
    const int openError = errno;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    winport::SetLastErrorFromErrno(openError);
    return FALSE;
  }
  processInformation->hProcess = winport::RegisterHandle(new winport::ProcessObject(pid, pidfd, true));
  processInformation->hThread = nullptr;
  processInformation->dwProcessId = static_cast<DWORD>(pid);
  processInformation->dwThreadId = 0;
  return TRUE;
}

// Closes descriptors `from` to `to`, one by one up to `limit` (the highest a process may have) on
// kernels without close_range.
void CloseRange(unsigned from, unsigned to, unsigned limit) {
  if (close_range(from, to, 0) == 0) return;
  for (unsigned fd = from; fd <= to && fd < limit; ++fd) close(static_cast<int>(fd));
}

// Closes every descriptor above 2 but the two given.
void CloseAllAbove2But(int first, int second, unsigned limit) {
  unsigned from = 3;
  for (const int keep : {std::min(first, second), std::max(first, second)}) {
    if (keep < 0 || static_cast<unsigned>(keep) < from) continue;
    if (static_cast<unsigned>(keep) > from) CloseRange(from, static_cast<unsigned>(keep) - 1, limit);
    from = static_cast<unsigned>(keep) + 1;
  }
  CloseRange(from, ~0U, limit);
}

// In the child between fork and exec, where only async-signal-safe calls are sound: default signal
// actions, an empty mask, and no descriptor above 2 left open by the exec but the program's own (a
// script's interpreter reads the script through it). `report` closes at exec.
void PrepareChildForExec(int program, int report, unsigned descriptorLimit) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &defaultAction, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Older kernels cannot mark them all: everything else goes now.
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) CloseAllAbove2But(program, report, descriptorLimit);
  fcntl(program, F_SETFD, 0);
}

}  // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, SECURITY_ATTRIBUTES* processAttributes,
                    SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, STARTUPINFOW*,
                    PROCESS_INFORMATION* processInformation) {
  if (applicationName == nullptr || processInformation == nullptr || processAttributes != nullptr ||
      threadAttributes != nullptr || inheritHandles || creationFlags != 0 || environment != nullptr ||
      currentDirectory != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> arguments = ArgumentsOf(applicationName, commandLine);
  const std::vector<char*> argv = PointersTo(arguments);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  sigdelset(&signals, SIGKILL);
  sigdelset(&signals, SIGSTOP);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int error = posix_spawn(&pid, arguments[0].c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    winport::SetLastErrorFromErrno(error);
    return FALSE;
  }
  return RegisterChild(pid, processInformation);
}

namespace winport {

BOOL CreateProcessFromFileW(int program, LPCWSTR applicationName, LPWSTR commandLine,
                            PROCESS_INFORMATION* processInformation) {
  if (program < 0 || applicationName == nullptr || processInformation == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> arguments = ArgumentsOf(applicationName, commandLine);
  const std::vector<char*> argv = PointersTo(arguments);
  // The child tells why its exec failed through this pipe; an exec that works closes it unwritten.
  int report[2] {-1, -1};
  if (pipe2(report, O_CLOEXEC) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  // No signal handler of this process may run in the child before its actions are reset.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  // Taken here: the child may make only async-signal-safe calls.
  const long openMax = sysconf(_SC_OPEN_MAX);
  const unsigned descriptorLimit = openMax > 0 && openMax < INT_MAX ? static_cast<unsigned>(openMax) : 1U << 20;
  const pid_t pid = fork();
  if (pid == 0) {
    PrepareChildForExec(program, report[1], descriptorLimit);
    fexecve(program, argv.data(), environ);
    const int execError = errno;
    [[maybe_unused]] const ssize_t written = write(report[1], &execError, sizeof execError);
    _exit(127);
  }
  const int forkError = errno;
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    SetLastErrorFromErrno(forkError);
    return FALSE;
  }
  int execError = 0;
  ssize_t got = 0;
  do got = read(report[0], &execError, sizeof execError);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got > 0) {
    waitpid(pid, nullptr, 0);
    SetLastErrorFromErrno(execError);
    return FALSE;
  }
  return RegisterChild(pid, processInformation);
}

}  // namespace winport

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  const int pidfd = winport::PidfdOpen(static_cast<pid_t>(processId));
  if (pidfd < 0) {
    SetLastError(errno == ESRCH || errno == EINVAL ? ERROR_INVALID_PARAMETER : winport::ErrorFromErrno(errno));
    return nullptr;
  }
  return winport::RegisterHandle(new winport::ProcessObject(static_cast<pid_t>(processId), pidfd, false));
}

BOOL TerminateProcess(HANDLE process, UINT) {
  const auto object = winport::ObjectFromHandle(process);
  auto* target = dynamic_cast<winport::ProcessObject*>(object.get());
  if (target == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return target->terminate() ? TRUE : FALSE;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
