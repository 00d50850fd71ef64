/*
 * Checks that one KsDebug statement writes one "Debug: " line to stdout and the same text, without
 * the prefix, to the debugger hook.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KsDebug.h"
#include "core/KsString.h"

namespace {

std::vector<std::u16string> g_lines;
void Capture(const char16_t* text) { g_lines.emplace_back(text); }

}  // namespace

TEST(KsDebug, WritesOneLineToStdoutAndTheDebugger) {
  g_lines.clear();
  KsDebug::setDebuggerOutput(Capture);
  testing::internal::CaptureStdout();
  KsDebug(0) << "anchor " << KsString(u"卸载") << " at " << -3 << " of " << 2.5;
  KsDebug(1) << "second";
  const std::string out = testing::internal::GetCapturedStdout();
  // Reset so later output no longer reaches Capture.
  KsDebug::setDebuggerOutput(nullptr);

  EXPECT_EQ(out, "Debug: anchor 卸载 at -3 of 2.5\nDebug: second\n");
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[0], u"anchor 卸载 at -3 of 2.5\n");
}

TEST(KsDebug, NarrowOutputAfterDebugStillShows) {
  testing::internal::CaptureStdout();
  KsDebug(0) << "Grüße";
  // Plain printf after KsDebug output must still reach stdout, in order.
  std::printf("after\n");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Debug: Grüße\nafter\n");
}
