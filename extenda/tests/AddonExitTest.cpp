/*
 * Runs the exit helper as a child process inside a throwaway home. The helper ends its application
 * while add-on windows and the tooltip are still open, and the test checks that it printed three
 * windows and exited normally with code 0.
 */
#include "support/TestSupport.h"
#include "testing/BuildPaths.h"
#include "testing/TempHome.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace extenda_test;

namespace {

TEST(AddonExitTest, ApplicationEndingWithAddonWindowsAndTheTooltipOpenEndsCleanly) {
  ks_testing::TempHome home;  // the helper's HOME and XDG folders
  constexpr int kDeadlineMs = 120000;
  QProcess helper;
  helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper.start(QString::fromStdString((ks_testing::BinDir() / "extenda_exit_helper").string()), QStringList());
  // If the helper has not finished within two minutes, the test fails here instead of reading
  // output from a process that is still running.
  ASSERT_TRUE(helper.waitForFinished(kDeadlineMs));
  EXPECT_EQ(helper.readAllStandardOutput(), QByteArray("windows open: 3\n"));
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0);
}

}  // namespace
