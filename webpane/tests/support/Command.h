#pragma once
// A command that runs beside a test while the test goes on pumping its messages.

#include <string>
#include <vector>

#include <sys/types.h>

namespace webpane_testing {

class Command {
 public:
  explicit Command(const std::vector<std::string>& arguments);
  ~Command();  // waits for the command if it still runs
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  bool started() const { return m_pid > 0; }
  // True once it has ended.
  bool finished();
  int exitCode() const { return m_exitCode; }

 private:
  pid_t m_pid = -1;
  bool m_done = false;
  int m_exitCode = -1;
};

// Runs the command to its end while pumping messages; true when it ended with 0.
bool RunWhilePumping(const std::vector<std::string>& arguments);

}  // namespace webpane_testing
