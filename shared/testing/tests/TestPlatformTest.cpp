// A test program started by hand, with no QT_QPA_PLATFORM, runs on the platform its build gave it,
// as under CTest: an offscreen program does not reach for the X server that DISPLAY names.
#include <gtest/gtest.h>

#include <chrono>

#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"

namespace {

TEST(TestPlatform, AProgramStartedByHandRunsOnItsBuildsPlatform) {
  ks_testing::ChildProcess::Options options;
  options.environment = {"QT_QPA_PLATFORM", "DISPLAY=:no-such-display"};
  ks_testing::ChildProcess program((ks_testing::BinDir() / "ks_testing_qt_main_tests").string(),
                                   {"--gtest_filter=QtTestMain.MakesOneWidgetApplicationOnTheBuildsPlatform"}, options);
  EXPECT_EQ(program.exitCode(std::chrono::seconds(60)), 0) << "the program should have chosen offscreen itself";
}

}  // namespace
