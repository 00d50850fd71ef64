#pragma once
// What the removal benchmarks share: a generated installation tree, a timed run of a program, and
// the median of a few rounds.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"

namespace removal_bench {

// `tops` folders, each with `subfolders` folders inside, each of them holding `files` files of 200
// bytes: tops * (1 + subfolders) * files files in all.
inline void MakeTree(const std::filesystem::path& root, int tops, int subfolders, int files) {
  const std::string content(200, 'x');
  auto fill = [&](const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (int f = 0; f < files; ++f) std::ofstream(folder / ("file" + std::to_string(f) + ".dat")) << content;
  };
  for (int t = 0; t < tops; ++t) {
    const std::filesystem::path top = root / ("folder" + std::to_string(t));
    fill(top);
    for (int s = 0; s < subfolders; ++s) fill(top / ("sub" + std::to_string(s)));
  }
}

// Runs a program to its end (its output thrown away) and returns the wall time in milliseconds;
// -1 when it failed or took longer than `deadline`.
inline double TimeRun(const std::vector<std::string>& arguments, std::chrono::milliseconds deadline) {
  std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" >/dev/null 2>&1"};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  ks_testing::ChildProcess::Options options;
  options.captureOutput = false;
  const auto start = std::chrono::steady_clock::now();
  ks_testing::ChildProcess program("/bin/sh", shell, options);
  if (program.exitCode(deadline) != 0) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A fresh temporary folder made HOME, the application-data folder and the registry's home, so that
// the uninstaller's log and folders stay out of the real user's; empty when it cannot be made.
inline std::filesystem::path MakeSandbox() {
  std::string pattern = (std::filesystem::temp_directory_path() / "veyo-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const std::filesystem::path sandbox = pattern;
  setenv("HOME", sandbox.c_str(), 1);
  setenv("XDG_DATA_HOME", (sandbox / ".local/share").c_str(), 1);
  setenv("WINPORT_REGISTRY", (sandbox / "registry.sqlite").c_str(), 1);
  return sandbox;
}

// The uninstaller built beside the running benchmark.
inline std::filesystem::path Uninstaller() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "uninstall";
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The shape of a generated tree (MakeTree).
struct TreeShape {
  int tops;
  int subfolders;
  int files;
  int fileCount() const { return tops * (1 + subfolders) * files; }
  int folderCount() const { return tops * (1 + subfolders); }
};

// One way of removing a tree, timed: its name for the report, and the run, which gives the wall
// time in milliseconds (-1 on failure) for the tree's folder.
struct TimedRemoval {
  const char* name;
  std::function<double(const std::filesystem::path& tree)> run;
};

// The uninstaller's silent removal ("-silencedelete"), timed to its end.
inline TimedRemoval SilentRemoval(const char* name, const std::filesystem::path& uninstall,
                                  std::chrono::milliseconds deadline) {
  return {name, [uninstall, deadline](const std::filesystem::path& tree) {
            return TimeRun({uninstall.string(), "-silencedelete", "-path", tree.string()}, deadline);
          }};
}

struct Medians {
  double ours;
  double theirs;
};

// Rounds of both removals, each of a fresh tree of its own under `sandbox`; prints each round and
// gives the median times, or nothing when a round failed (a run failed or left its tree).
inline std::optional<Medians> RunRounds(const std::filesystem::path& sandbox, int rounds, const TreeShape& shape,
                                        const TimedRemoval& ours, const TimedRemoval& theirs) {
  std::vector<double> oursTimes, theirsTimes;
  for (int round = 0; round < rounds; ++round) {
    const std::filesystem::path ourTree = sandbox / "Programs" / ("Veyo " + std::to_string(round));
    const std::filesystem::path theirTree = sandbox / ("other tree " + std::to_string(round));
    MakeTree(ourTree, shape.tops, shape.subfolders, shape.files);
    MakeTree(theirTree, shape.tops, shape.subfolders, shape.files);
    const double ourTime = ours.run(ourTree);
    const double theirTime = theirs.run(theirTree);
    if (ourTime < 0 || theirTime < 0 || std::filesystem::exists(ourTree) || std::filesystem::exists(theirTree)) {
      std::fprintf(stderr, "round %d failed\n", round);
      return std::nullopt;
    }
    oursTimes.push_back(ourTime);
    theirsTimes.push_back(theirTime);
    std::printf("round %d: %s %.1f ms, %s %.1f ms, ratio %.2f\n", round, ours.name, ourTime, theirs.name, theirTime,
                ourTime / theirTime);
  }
  return Medians{Median(oursTimes), Median(theirsTimes)};
}

}  // namespace removal_bench
