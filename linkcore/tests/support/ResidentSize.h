#pragma once
// A process's resident memory, and the most of it seen over a stretch of a test.

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

namespace linkcore_testing {

// In bytes, from /proc; 0 when it cannot be read.
inline std::uint64_t ResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// The most the process held at any call of Sample since this was made.
class ResidentPeak {
 public:
  explicit ResidentPeak(pid_t pid) : pid_(pid), start_(ResidentBytes(pid)), most_(start_) {}

  void Sample() { most_ = std::max(most_, ResidentBytes(pid_)); }
  std::uint64_t start() const { return start_; }
  std::uint64_t growth() const { return most_ - start_; }

 private:
  const pid_t pid_;
  const std::uint64_t start_;
  std::uint64_t most_;
};

}  // namespace linkcore_testing
