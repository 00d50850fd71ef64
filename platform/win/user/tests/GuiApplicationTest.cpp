#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"

namespace {

// Runs the probe in a fresh process under the given environment changes ("NAME=value", or "NAME"
// to remove one); its output.
std::string RunProbe(const std::vector<std::string>& environment) {
  ks_testing::ChildProcess::Options options;
  options.environment = environment;
  ks_testing::ChildProcess probe((ks_testing::BinDir() / "winport_gui_application_probe").string(), {}, options);
  return probe.readToEnd(std::chrono::seconds(60)).value_or("");
}

}  // namespace

TEST(GuiApplicationTest, WithoutDisplayMakesAnOffscreenApplicationThatPumpsQtInGetMessage) {
  const std::string output = RunProbe({"DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR=2"});
  EXPECT_NE(output.find("application yes\n"), std::string::npos) << output;
  EXPECT_NE(output.find("same yes\n"), std::string::npos) << output;
  EXPECT_NE(output.find("platform offscreen\n"), std::string::npos) << output;
  EXPECT_NE(output.find("scale unset\n"), std::string::npos) << output;
  EXPECT_NE(output.find("gui-thread yes\n"), std::string::npos) << output;
  EXPECT_NE(output.find("message 1025 7\n"), std::string::npos) << output;
}

TEST(GuiApplicationTest, ThePlatformVariableWins) {
  const std::string output = RunProbe({"DISPLAY=:987654", "QT_QPA_PLATFORM=minimal"});
  EXPECT_NE(output.find("platform minimal\n"), std::string::npos) << output;
}
