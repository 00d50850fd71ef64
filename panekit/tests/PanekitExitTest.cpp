// After the pop and tips managers were destroyed at exit, their exports throw, and the host
// catches it as std::runtime_error.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"

TEST(PanekitExit, CallsAfterTheManagersAreGoneThrowDeadReferenceDetected) {
  ks_testing::ChildProcess probe((ks_testing::BinDir() / "panekit_dead_reference_probe").string(), {});
  std::vector<std::string> lines;
  while (std::optional<std::string> line = probe.readLine(std::chrono::seconds(30))) lines.push_back(*line);
  EXPECT_EQ(probe.exitCode(std::chrono::seconds(30)), 0);
  EXPECT_EQ(lines, (std::vector<std::string> {
                       "managers made",
                       "pop_new: Dead Reference Detected",
                       "pop_close_0: returned",
                       "tips_is_valid: Dead Reference Detected",
                       "tips_close_0: returned",
                       "tips_group_show: Dead Reference Detected",
                   }));
}
