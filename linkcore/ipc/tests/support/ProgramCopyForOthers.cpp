/*
 * Copies a build program into a fresh folder under /tmp that group and others may enter, and
 * removes the folder with the object.
 */
#include "support/ProgramCopyForOthers.h"

#include <filesystem>
#include <system_error>

#include "testing/BuildPaths.h"
#include "testing/TempHome.h"

namespace linkcore_testing {

ProgramCopyForOthers::ProgramCopyForOthers(const std::string& program) {
  // Not under TMPDIR: that may be a folder of the user's own that others cannot enter.
  folder_ = ks_testing::MakeTempFolder("/tmp/linkcore-others-XXXXXX").string();
  // Owner full, group and others read and execute, so another user can run the copy but not change
  // it.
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
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace linkcore_testing
