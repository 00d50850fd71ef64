/*
 * Starts a bin-folder program as a child with pipes on its standard input and output, optionally
 * as another user, and offers bounded line reads, line writes and a polling reap. Lines read past
 * a match stay in buffered_ for the next WaitForLine. The destructor kills and reaps a child that
 * is not yet reaped. ProgramCopyForOthers makes a copy of a program that such a child can read and
 * run.
 */
#include "support/PeerProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "testing/BuildPaths.h"

namespace linkcore_testing {

PeerProcess::PeerProcess(const std::string& program, const std::vector<std::string>& arguments,
                         std::optional<uid_t> run_as_uid) {
  std::string path = (ks_testing::BinDir() / program).string();
  std::vector<std::string> argv_storage { path };
  argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : argv_storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int fds[2];
  int input_fds[2];
  // Both pipes are close-on-exec; the dup2 copies onto the standard descriptors are not, so after
  // execv the child keeps only those ends.
  if (pipe2(fds, O_CLOEXEC) != 0 || pipe2(input_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(input_fds[0], STDIN_FILENO);
    // The supplementary groups go first: root's would stay with the child otherwise.
    if (run_as_uid && (setgroups(0, nullptr) != 0 || setgid(*run_as_uid) != 0 || setuid(*run_as_uid) != 0)) _exit(126);
    // execv returns only on failure, which exits with 127; 126 above marks a failed group or user
    // change.
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  // The parent closes the child's ends, so its read sees end of file once the child's output
  // closes.
  close(fds[1]);
  close(input_fds[0]);
  output_fd_ = fds[0];
  input_fd_ = input_fds[1];
}

bool PeerProcess::WriteLine(const std::string& line) {
  std::string text = line + "\n";
  // A child that is gone must fail the write, not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  return write(input_fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

PeerProcess::~PeerProcess() {
  // A child not yet reaped is killed and then waited for up to ten seconds.
  if (!reaped_) {
    Kill();
    Wait(10000);
  }
  if (output_fd_ >= 0) close(output_fd_);
  if (input_fd_ >= 0) close(input_fd_);
}

std::optional<std::string> PeerProcess::WaitForLine(const std::string& prefix, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    std::size_t newline;
    while ((newline = buffered_.find('\n')) != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      // Lines not starting with prefix are dropped, and an unterminated tail stays buffered. For
      // example, with "ready\nconn" and prefix "connected", ready is dropped and conn is kept
      // until its newline arrives.
      if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd wait { output_fd_, POLLIN, 0 };
    // A time-out or failed poll loops back, where the recomputed time left ends the wait.
    if (poll(&wait, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[512];
    ssize_t got = read(output_fd_, chunk, sizeof(chunk));
    // Zero means every write end of the output pipe is closed: the child exited or closed its
    // standard output.
    if (got <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

void PeerProcess::Kill() {
  // Once reaped, the pid may belong to another process, so no signal is sent.
  if (pid_ > 0 && !reaped_) kill(pid_, SIGKILL);
}

std::optional<int> PeerProcess::Wait(int timeout_ms) {
  if (reaped_) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    // WNOHANG with a 5 ms sleep keeps the wait bounded; the raw status is returned for WIFEXITED
    // and the like.
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

ProgramCopyForOthers::ProgramCopyForOthers(const std::string& program) {
  std::string folder = (std::filesystem::temp_directory_path() / "linkcore-others-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, hence the writable data().
  if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = folder;
  // Owner full, group and others read and execute: another user can enter the folder and run the
  // copy but not change it.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
  path_ = folder_ + "/" + program;
  std::filesystem::copy_file(ks_testing::BinDir() / program, path_);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec);
}

ProgramCopyForOthers::~ProgramCopyForOthers() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace linkcore_testing
