// Silent removal (run model 3, no sibling programs) of a generated tree of 20,000 files in 2,000
// folders, against `rm -rf` of an identical tree on the same file system. Prints both times and
// their ratio, for a few rounds and their medians.
//
//   uninstall_removal_bench [rounds]     (the uninstaller is taken from beside this program)
//
// Everything happens in a fresh temporary folder that serves as HOME, so the uninstaller's log and
// folders stay out of the real user's home.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RemovalTree.h"

namespace {

namespace fs = std::filesystem;

constexpr removal_bench::TreeShape kShape{50, 39, 10};  // 2,000 folders, 20,000 files
constexpr std::chrono::minutes kRunDeadline { 10 };

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path uninstall = removal_bench::Uninstaller();
  const fs::path sandbox = removal_bench::MakeSandbox();
  if (sandbox.empty()) return 1;

  std::printf("silent removal vs rm -rf: %d files in %d folders, %d rounds\n", kShape.fileCount(), kShape.folderCount(),
              rounds);
  const removal_bench::TimedRemoval silent = removal_bench::SilentRemoval("uninstall", uninstall, kRunDeadline);
  const removal_bench::TimedRemoval rm{"rm -rf", [&](const fs::path& tree) {
    return removal_bench::TimeRun({"rm", "-rf", tree.string()}, kRunDeadline);
  }};
  const std::optional<removal_bench::Medians> medians = removal_bench::RunRounds(sandbox, rounds, kShape, silent, rm);
  fs::remove_all(sandbox);
  if (!medians) return 1;
  std::printf("median: uninstall %.1f ms, rm -rf %.1f ms, ratio %.2f\n", medians->ours, medians->theirs,
              medians->ours / medians->theirs);
  return 0;
}
