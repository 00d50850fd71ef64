/*
 * Tests the command-line layer: GetCommandLineW must be ready before main and stay the same text,
 * JoinCommandLine must quote arguments so that they split back whole, IntendedTokens must split
 * "-name=value" options, and joining the real process arguments must give the process's own
 * command line.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "kernel/CommandLine.h"
#include "kernel/TextConversion.h"

namespace {

// Read before main runs: the command line must already be there for static initialisers.
const std::u16string g_lineAtStaticInit = GetCommandLineW();

}  // namespace

TEST(CommandLine, IsAvailableDuringStaticInitialisation) {
  EXPECT_FALSE(g_lineAtStaticInit.empty());
  EXPECT_EQ(g_lineAtStaticInit, std::u16string(GetCommandLineW()));
  // EXPECT_EQ compares the two pointers, so both calls must return the same buffer.
  EXPECT_EQ(GetCommandLineW(), GetCommandLineW()) << "one text for the life of the process";
}

TEST(CommandLine, StartsWithTheProgramPath) {
  const std::string line = winport::Utf16ToUtf8(GetCommandLineW());
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  // argv[0] is however CTest named the program; its file name is the executable's.
  const std::string name = std::filesystem::path(self).filename().string();
  // Takes everything up to the first space as the program path.
  const std::string first = line.substr(0, line.find(' '));
  EXPECT_EQ(std::filesystem::path(first).filename().string(), name) << line;
}

// An argument holding a blank, tab or newline, and an empty one, is quoted. For "-name=value" only
// the value is quoted, while "a=b" and "-=x" are quoted whole. A double quote with no blank is
// left as it is.
TEST(CommandLine, QuotesWhatTheTokenizerWouldSplit) {
  struct Case {
    std::vector<std::string> arguments;
    std::u16string expected;
  };
  const Case cases[] = {
      {{"/opt/app/uninstall", "-delete"}, u"/opt/app/uninstall -delete"},
      {{"/opt/my app/uninstall"}, u"\"/opt/my app/uninstall\""},
      {{"prog", "-path", "/tmp/a b"}, u"prog -path \"/tmp/a b\""},
      {{"prog", "-path=/tmp/a b"}, u"prog -path=\"/tmp/a b\""},
      {{"prog", "-path=/tmp/ab"}, u"prog -path=/tmp/ab"},
      {{"prog", "-x="}, u"prog -x=\"\""},
      {{"prog", "a=b"}, u"prog \"a=b\""},
      {{"prog", "-=x"}, u"prog \"-=x\""},
      {{"prog", ""}, u"prog \"\""},
      {{"prog", "tab\there", "line\nfeed"}, u"prog \"tab\there\" \"line\nfeed\""},
      {{"prog", "卸载 文件"}, u"prog \"卸载 文件\""},
      {{"prog", "a\"b"}, u"prog a\"b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(winport::JoinCommandLine(c.arguments), c.expected) << winport::Utf16ToUtf8(c.expected);
  }
}

TEST(CommandLine, IntendsEachArgumentWholeAndAnOptionWithValueAsTwo) {
  // Only an option of the form "-name=" splits in two, so "-x=" gives "-x" and an empty value.
  // "a=b", "-=x" and "a\" b" stay single tokens.
  const std::vector<std::string> arguments = {"prog", "-path=/tmp/a b", "a=b", "-=x", "", "a\" b", "-x="};
  const std::vector<std::string> expected = {"prog", "-path", "/tmp/a b", "a=b", "-=x", "", "a\" b", "-x", ""};
  EXPECT_EQ(winport::IntendedTokens(arguments), expected);
}

TEST(CommandLine, ProcessArgumentsAreTheRealOnes) {
  const std::vector<std::string> arguments = winport::ProcessArguments();
  ASSERT_FALSE(arguments.empty());
  // The real argv, joined, must give back exactly the text GetCommandLineW returns.
  EXPECT_EQ(winport::JoinCommandLine(arguments), std::u16string(GetCommandLineW()));
}
