// Lines of script that would delete, move or rename what the add-on does not own, each run by one
// add-on while a second one runs, and then by the second: every one is refused as a script error,
// both add-ons and the host keep working, and the host process ends cleanly (under the sanitizers
// too). The host is a program of its own (extenda_hostile_script_helper) that reaches the framework
// through createComInstance.

#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kLines[] = {
    "Logger.deleteLater()",
    "new ToolTip().deleteLater()",
    "Point(1, 2).__proto__.deleteLater()",
    "Sys.deleteLater()",
    "Utility.deleteLater()",
    "Sys.getObject('Authentication').deleteLater()",  // the second add-on is not built in: null
    "Sys.getObject('WebSocket').deleteLater()",
    "msg.deleteLater()",
    "Window.deleteLater()",
    "Sys.createWindowEx('*' + id + '/ui/main.xml').deleteLater()",
    "Window.rootWidget().deleteLater()",
    "var all = Window.findChildren(); for (var i = 0; i < all.length; ++i) all[i].deleteLater();",
    "Window.qt_scrollarea_hcontainer.deleteLater()",
    "Window.findChild('qt_scrollarea_viewport').deleteLater()",
    "Panel.deleteLater()",
    "Panel.parent.deleteLater()",
    "Panel.parent = null",
    "Panel.objectName = 'renamed'",
    "Panel.label.parent.parent = null",
    "Panel.close()",
};

TEST(HostileScriptTest, LinesThatWouldDestroyWhatTheAddonDoesNotOwnAreRefused) {
  ks_testing::TempHome home;
  const std::vector<std::string> lines(std::begin(kLines), std::end(kLines));
  ks_testing::ChildProcess host((ks_testing::BinDir() / "extenda_hostile_script_helper").string(), lines);
  constexpr std::chrono::seconds kDeadline { 120 };
  const std::optional<std::string> output = host.readToEnd(kDeadline);
  ASSERT_TRUE(output.has_value());
  std::istringstream reported(*output);
  std::string line;
  ASSERT_TRUE(std::getline(reported, line));
  EXPECT_EQ(line, "ready");
  for (size_t n = 1; n <= lines.size(); ++n) {
    for (const char* attacker : {"20", "30032"}) {
      const std::string prefix = "line " + std::to_string(n) + " " + attacker;
      for (const std::string& expected : {prefix + ": refused", prefix + " check 20: ok", prefix + " check 30032: ok",
                                          prefix + " host: ok"}) {
        ASSERT_TRUE(std::getline(reported, line)) << "the host ended before: " << expected << "\n" << lines[n - 1];
        EXPECT_EQ(line, expected) << lines[n - 1];
      }
    }
  }
  ASSERT_TRUE(std::getline(reported, line));
  EXPECT_EQ(line, "done");
  const std::optional<ks_testing::ChildProcess::Exit> exit = host.wait(kDeadline);
  ASSERT_TRUE(exit.has_value());
  EXPECT_TRUE(exit->exited()) << "status " << exit->status;
  EXPECT_EQ(exit->code(), 0);
}

}  // namespace
