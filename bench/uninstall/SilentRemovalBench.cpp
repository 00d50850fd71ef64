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

constexpr int kTopFolders = 50;
constexpr int kSubfoldersEach = 39;  // 50 + 50 * 39 = 2,000 folders
constexpr int kFilesPerFolder = 10;  // 20,000 files
constexpr std::chrono::minutes kRunDeadline { 10 };

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path uninstall = fs::read_symlink("/proc/self/exe").parent_path() / "uninstall";
  std::string pattern = (fs::temp_directory_path() / "veyo-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path sandbox = pattern;
  setenv("HOME", sandbox.c_str(), 1);
  setenv("XDG_DATA_HOME", (sandbox / ".local/share").c_str(), 1);
  setenv("WINPORT_REGISTRY", (sandbox / "registry.sqlite").c_str(), 1);

  std::printf("silent removal vs rm -rf: %d files in %d folders, %d rounds\n", kTopFolders * (1 + kSubfoldersEach) * kFilesPerFolder,
              kTopFolders * (1 + kSubfoldersEach), rounds);
  std::vector<double> removals, rms;
  for (int round = 0; round < rounds; ++round) {
    const fs::path install = sandbox / "Programs" / ("Veyo " + std::to_string(round));
    const fs::path copy = sandbox / ("rm-tree-" + std::to_string(round));
    removal_bench::MakeTree(install, kTopFolders, kSubfoldersEach, kFilesPerFolder);
    removal_bench::MakeTree(copy, kTopFolders, kSubfoldersEach, kFilesPerFolder);
    const double removal = removal_bench::TimeRun({uninstall.string(), "-silencedelete", "-path", install.string()}, kRunDeadline);
    const double rm = removal_bench::TimeRun({"rm", "-rf", copy.string()}, kRunDeadline);
    if (removal < 0 || rm < 0 || fs::exists(install) || fs::exists(copy)) {
      std::fprintf(stderr, "round %d failed\n", round);
      fs::remove_all(sandbox);
      return 1;
    }
    removals.push_back(removal);
    rms.push_back(rm);
    std::printf("round %d: uninstall %.1f ms, rm -rf %.1f ms, ratio %.2f\n", round, removal, rm, removal / rm);
  }
  const double removal = removal_bench::Median(removals), rm = removal_bench::Median(rms);
  std::printf("median: uninstall %.1f ms, rm -rf %.1f ms, ratio %.2f\n", removal, rm, removal / rm);
  fs::remove_all(sandbox);
  return 0;
}
