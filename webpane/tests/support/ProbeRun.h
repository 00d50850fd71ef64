#pragma once
// Runs a helper program to its end (or a generous limit, then kills it) and collects the
// "key=value" lines it prints.

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace webpane_testing {

struct ProbeRun {
  int exitCode = -1;  // -1 when it was killed or died of a signal
  std::map<std::string, std::string> values;
  std::string output;
};

ProbeRun RunProbe(const std::vector<std::string>& arguments,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace webpane_testing
