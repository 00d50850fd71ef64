#include "support/Command.h"

#include <spawn.h>
#include <sys/wait.h>

#include "support/MessagePump.h"

extern char** environ;

namespace webpane_testing {

Command::Command(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  if (posix_spawnp(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
}

Command::~Command() {
  if (m_pid > 0 && !m_done) waitpid(m_pid, nullptr, 0);
}

bool Command::finished() {
  if (m_done || m_pid <= 0) return true;
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
  m_done = true;
  m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool RunWhilePumping(const std::vector<std::string>& arguments) {
  Command command(arguments);
  if (!command.started()) return false;
  return PumpMessagesUntil([&command] { return command.finished(); }) && command.exitCode() == 0;
}

}  // namespace webpane_testing
