#pragma once
// A helper program started as a real child process, its standard output read line by line and its
// standard input written line by line.
// Every wait is bounded; the child is killed and reaped when the object goes.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace linkcore_testing {

class PeerProcess {
 public:
  // program: a file in the build's bin folder (or an absolute path). run_as_uid: the child drops to
  // this user (and its group of the same number, no supplementary groups) first.
  PeerProcess(const std::string& program, const std::vector<std::string>& arguments,
              std::optional<uid_t> run_as_uid = std::nullopt);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The next line that starts with the prefix (earlier lines are skipped); nullopt on time-out or
  // end of output.
  std::optional<std::string> WaitForLine(const std::string& prefix, int timeout_ms);
  // Writes the line and a newline to the child's standard input.
  bool WriteLine(const std::string& line);
  void Kill();
  // The exit status (as waitpid gives it), or nullopt when the child did not end in time.
  std::optional<int> Wait(int timeout_ms);

 private:
  pid_t pid_ = -1;
  int output_fd_ = -1;
  int input_fd_ = -1;
  std::string buffered_;
  bool reaped_ = false;
};

// A copy of a program of the build's bin folder in a fresh folder that every user may read, so that
// a child running as another user can start it wherever the build lies. Removed with the object.
class ProgramCopyForOthers {
 public:
  explicit ProgramCopyForOthers(const std::string& program);
  ~ProgramCopyForOthers();
  ProgramCopyForOthers(const ProgramCopyForOthers&) = delete;
  ProgramCopyForOthers& operator=(const ProgramCopyForOthers&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace linkcore_testing
