#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/BuildPaths.h"

namespace {

// Runs the probe in a fresh process under the given environment changes (an `env` argument list).
std::string RunProbe(const std::string& environment) {
  // Under the sanitizers stacks are followed whole, so that what Qt keeps when the probe deletes
  // its application is known by where it was made (see tools/lsan.supp).
  const std::string command = "env " + environment + " ASAN_OPTIONS=\"$ASAN_OPTIONS:fast_unwind_on_malloc=0\" " +
                              (ks_testing::BinDir() / "winport_gui_application_probe").string() + " 2>/dev/null";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  return output;
}

}  // namespace

TEST(GuiApplicationTest, WithoutDisplayMakesAnOffscreenApplicationThatPumpsQtInGetMessage) {
  const std::string output = RunProbe("-u DISPLAY -u QT_QPA_PLATFORM QT_SCALE_FACTOR=2");
  EXPECT_NE(output.find("application yes\n"), std::string::npos) << output;
  EXPECT_NE(output.find("same yes\n"), std::string::npos) << output;
  EXPECT_NE(output.find("platform offscreen\n"), std::string::npos) << output;
  EXPECT_NE(output.find("scale unset\n"), std::string::npos) << output;
  EXPECT_NE(output.find("gui-thread yes\n"), std::string::npos) << output;
  EXPECT_NE(output.find("message 1025 7\n"), std::string::npos) << output;
}

TEST(GuiApplicationTest, OnlyItsOwnThreadDeletesTheApplicationWhichThenWaitsWithoutQt) {
  const std::string output = RunProbe("-u DISPLAY -u QT_QPA_PLATFORM");
  EXPECT_NE(output.find("kept yes\n"), std::string::npos) << output;
  EXPECT_NE(output.find("destroyed yes\n"), std::string::npos) << output;
  EXPECT_NE(output.find("gui-thread-after no\n"), std::string::npos) << output;
  EXPECT_NE(output.find("message-after 1026 8\n"), std::string::npos) << output;
}

TEST(GuiApplicationTest, ThePlatformVariableWins) {
  const std::string output = RunProbe("DISPLAY=:987654 QT_QPA_PLATFORM=minimal");
  EXPECT_NE(output.find("platform minimal\n"), std::string::npos) << output;
}
