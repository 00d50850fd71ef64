#include <gtest/gtest.h>

#include <cstdlib>

#include <chrono>
#include <string>
#include <vector>

#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "user/GuiApplication.h"

namespace {

// Runs the probe in a fresh process under the given environment changes ("NAME=value", or "NAME"
// to remove one); its output, with its standard error too when asked.
std::string RunProbe(const std::vector<std::string>& environment, bool withErrors = false) {
  ks_testing::ChildProcess::Options options;
  options.environment = environment;
  // Under the sanitizers stacks are followed whole, so that what Qt keeps when the probe deletes
  // its application is known by where it was made (see tools/lsan.supp).
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                ":fast_unwind_on_malloc=0");
  const std::string probePath = (ks_testing::BinDir() / "winport_gui_application_probe").string();
  ks_testing::ChildProcess probe = withErrors ? ks_testing::ChildProcess("/bin/sh", {"-c", "exec \"$0\" 2>&1", probePath}, options)
                                              : ks_testing::ChildProcess(probePath, {}, options);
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

TEST(GuiApplicationTest, OnlyItsOwnThreadDeletesTheApplicationWhichThenWaitsWithoutQt) {
  const std::string output = RunProbe({"DISPLAY", "QT_QPA_PLATFORM"});
  EXPECT_NE(output.find("kept yes\n"), std::string::npos) << output;
  EXPECT_NE(output.find("destroyed yes\n"), std::string::npos) << output;
  EXPECT_NE(output.find("gui-thread-after no\n"), std::string::npos) << output;
  EXPECT_NE(output.find("message-after 1026 8\n"), std::string::npos) << output;
}

TEST(GuiApplicationTest, ThePlatformVariableWins) {
  const std::string output = RunProbe({"DISPLAY=:987654", "QT_QPA_PLATFORM=minimal"});
  EXPECT_NE(output.find("platform minimal\n"), std::string::npos) << output;
  EXPECT_NE(output.find("display yes\n"), std::string::npos) << output;
}

// An X server that cannot be reached (gone with the ssh session that named it): the application
// draws offscreen, says so quietly, and HasDisplay tells that no one sees its windows.
TEST(GuiApplicationTest, ADisplayThatCannotBeOpenedIsNoDisplay) {
  const std::string output = RunProbe({"DISPLAY=:987654", "QT_QPA_PLATFORM"}, true);
  EXPECT_EQ(output.rfind("application yes\n", 0), 0u) << "nothing before it: " << output;
  EXPECT_NE(output.find("platform offscreen\n"), std::string::npos) << output;
  EXPECT_NE(output.find("display no\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("qt.qpa"), std::string::npos) << output;
}

struct DisplayCase {
  const char* what;
  std::vector<std::string> environment;
  bool expected;
};

TEST(GuiApplicationTest, HasDisplayWhenAPlatformOrAnXDisplayIsNamed) {
  const DisplayCase cases[] = {
      {"neither", {"DISPLAY", "QT_QPA_PLATFORM"}, false},
      {"both empty", {"DISPLAY=", "QT_QPA_PLATFORM="}, false},
      {"an X display", {"DISPLAY=:7", "QT_QPA_PLATFORM"}, true},
      {"a platform", {"DISPLAY", "QT_QPA_PLATFORM=offscreen"}, true},
  };
  for (const DisplayCase& c : cases) {
    ks_testing::ChildProcess::Options options;
    options.environment = c.environment;
    ks_testing::ChildProcess child([] { return winport::HasDisplay() ? 1 : 0; }, options);
    EXPECT_EQ(child.exitCode(std::chrono::seconds(20)), c.expected ? 1 : 0) << c.what;
  }
}
