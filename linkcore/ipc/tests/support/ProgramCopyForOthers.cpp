#include "support/ProgramCopyForOthers.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "testing/BuildPaths.h"

namespace linkcore_testing {

ProgramCopyForOthers::ProgramCopyForOthers(const std::string& program) {
  std::string folder = (std::filesystem::temp_directory_path() / "linkcore-others-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = folder;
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
