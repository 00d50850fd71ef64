/*
 * Starts a helper program as a child process, waits at most kProbeDeadline for its output and then
 * for its exit, and splits the output into lines.
 */
#include "support/ProbeRun.h"

#include <chrono>
#include <sstream>

#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"

namespace engine_testing {

namespace {

constexpr std::chrono::seconds kProbeDeadline { 60 };

}  // namespace

std::vector<std::string> RunCoreProbe(const std::vector<std::string>& arguments) {
  return RunProbe("engine_core_probe", arguments).lines;
}

ProbeResult RunProbe(const std::string& name, const std::vector<std::string>& arguments) {
  return RunProgram((ks_testing::BinDir() / name).string(), arguments);
}

ProbeResult RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  ks_testing::ChildProcess probe(program, arguments);
  // Output without a value becomes no lines, not an error.
  const std::optional<std::string> output = probe.readToEnd(kProbeDeadline);
  ProbeResult result;
  // The exit status is read after the output, with its own deadline of the same length.
  result.exitStatus = probe.exitCode(kProbeDeadline);
  std::istringstream stream(output.value_or(std::string()));
  // std::getline drops each newline, and a last line without one is still kept.
  for (std::string line; std::getline(stream, line);) result.lines.push_back(line);
  return result;
}

}  // namespace engine_testing
