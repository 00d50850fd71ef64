/*
 * Runs a helper program with a time limit, killing it if its output does not end in time, then
 * parses each "key=value" line of what it printed into `values`.
 */
#include "support/ProbeRun.h"

#include <optional>
#include <sstream>
#include <stdexcept>

#include "testing/ChildProcess.h"

namespace webpane_testing {

ProbeRun RunProbe(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
  ProbeRun run;
  // With no program named, the default run comes back: exit code -1, no output, no values.
  if (arguments.empty()) return run;
  try {
    ks_testing::ChildProcess probe(arguments.front(), {arguments.begin() + 1, arguments.end()});
    const std::optional<std::string> output = probe.readToEnd(limit);
    if (!output) probe.kill();  // past its limit
    run.output = output.value_or(std::string());
    // The wait for the exit code gets the full limit again, separate from the read.
    run.exitCode = probe.exitCode(limit);
  } catch (const std::runtime_error&) {
    // A runtime_error from starting or reading the child skips parsing, so `values` stays empty.
    return run;
  }
  std::istringstream lines(run.output);
  // Splits at the first '=', so "a=b=c" stores "b=c" under "a". A repeated key keeps its last
  // value, and lines without '=' are dropped.
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) run.values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return run;
}

}  // namespace webpane_testing
