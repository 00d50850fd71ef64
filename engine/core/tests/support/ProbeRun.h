#pragma once
// Runs the engine's probe programs with the given arguments and returns their output lines.

#include <string>
#include <vector>

namespace engine_testing {

std::vector<std::string> RunCoreProbe(const std::vector<std::string>& arguments);

struct ProbeResult {
  std::vector<std::string> lines;
  int exitStatus = -1;  // -1 when the program did not exit by itself in time
};

// Runs one of the test helper programs in the build's program folder.
ProbeResult RunProbe(const std::string& name, const std::vector<std::string>& arguments);
// Runs the program at the given path.
ProbeResult RunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace engine_testing
