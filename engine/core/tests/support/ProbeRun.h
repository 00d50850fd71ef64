#pragma once
// Runs the engine's core probe program with the given arguments and returns its output lines.

#include <string>
#include <vector>

namespace engine_testing {

std::vector<std::string> RunCoreProbe(const std::vector<std::string>& arguments);

}  // namespace engine_testing
