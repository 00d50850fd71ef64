/*
 * Locates the build tree, from a non-empty KS_BUILD_DIR or else from the running program's own
 * path, along with its bin and lib folders.
 */
#include "testing/BuildPaths.h"

#include <cstdlib>

namespace ks_testing {

std::filesystem::path BuildDir() {
  if (const char* dir = std::getenv("KS_BUILD_DIR"); dir != nullptr && *dir != 0) return dir;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

std::filesystem::path BinDir() { return BuildDir() / "bin"; }

std::filesystem::path LibDir() { return BuildDir() / "lib"; }

}  // namespace ks_testing
