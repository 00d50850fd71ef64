#pragma once
// What the removal benchmarks share: a generated installation tree, a timed run of a program, and
// the median of a few rounds.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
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

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace removal_bench
