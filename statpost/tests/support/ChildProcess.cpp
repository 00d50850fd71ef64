/*
 * Starts a helper program with posix_spawn, its standard output on a pipe that the parent reads
 * line by line. readLine keeps any bytes after the first newline in m_buffer for the next call,
 * wait reaps the child by polling waitpid, and kill or the destructor end a child that has not yet
 * been reaped. Each of these is bounded in time, and once m_reaped is set the pid is never
 * signalled or waited on again.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace statpost_test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  // Both ends are close-on-exec; the dup2 onto standard output gives the child a descriptor
  // without that flag, so after the exec only its standard output holds the pipe.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<std::string> all {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer into all, which stays alive until posix_spawn has returned.
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // posix_spawn does no PATH search, so program must be a path to the executable.
  const int result = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's write end lets read() report the end of the pipe once the child's output
  // closes, rather than waiting out the time-out.
  close(pipeEnds[1]);
  m_output = pipeEnds[0];
  if (result != 0) {
    // The destructor does not run when a constructor throws, so the read end is closed here.
    close(m_output);
    throw std::runtime_error("cannot start " + program);
  }
}

ChildProcess::~ChildProcess() {
  if (!m_reaped) {
    kill();
    // Kills and reaps the child so that it is not left behind as a zombie.
    wait(std::chrono::seconds(10));
  }
  close(m_output);
}

std::string ChildProcess::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto newline = m_buffer.find('\n');
    // Example: a buffer "a\nb" returns "a" and keeps "b" for the next call.
    if (newline != std::string::npos) {
      std::string line = m_buffer.substr(0, newline);
      m_buffer.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The cast truncates, so less than a millisecond left counts as the time being up.
    if (left.count() <= 0) return {};
    pollfd fd {m_output, POLLIN, 0};
    // A poll time-out or interruption goes back round the loop, where the deadline is checked
    // again.
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[256];
    const ssize_t got = read(m_output, chunk, sizeof chunk);
    // At the end of the output, text still in the buffer without a newline is never returned.
    if (got <= 0) return {};
    m_buffer.append(chunk, static_cast<std::size_t>(got));
  }
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!m_reaped) {
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      m_reaped = true;
      // A child ended by a signal yields -1, as a time-out does.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

void ChildProcess::kill() {
  // After the reap the pid may belong to another process, so it is not signalled.
  if (!m_reaped) ::kill(m_pid, SIGKILL);
}

}  // namespace statpost_test
