#pragma once

#include <string>

namespace linkcore_testing {

// A copy of a program of the build's bin folder in a fresh folder under /tmp that every user may
// read, so that a child running as another user can start it wherever the build and TMPDIR lie.
// Removed with the object.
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
