/*
 * Checks the command-line splitter, the option lookups and joinArguments against tables of inputs
 * and the tokens or values each must give.
 */
#include <gtest/gtest.h>

#include "CommandTokens.h"

namespace {

TEST(CommandTokens, SplitsAtSeparatorsAndGroupsQuotes) {
  struct Case {
    std::u16string text;
    CommandTokens expected;
  };
  // Each row traces one rule. Spaces, tabs, newlines and "=" separate tokens, and runs of them
  // give nothing in between. A closed pair of quotes makes one token, even an empty one. Nothing
  // after a NUL is read.
  const Case cases[] = {
      {u"uninstall.exe -path=\"/opt/Veyo 安装\" -delete", {u"uninstall.exe", u"-path", u"/opt/Veyo 安装", u"-delete"}},
      {u"a \"\" b", {u"a", u"", u"b"}},
      {u"a  \t\n== b", {u"a", u"b"}},
      {u"a \"b c=d", {u"a", u"b", u"c", u"d"}},  // an unclosed quote is dropped
      {u"a b\"c d\"", {u"a", u"b\"c", u"d\""}},   // a quote inside a token is an ordinary letter
      {std::u16string(u"a b\0c d", 7), {u"a", u"b"}},
      {u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.text), c.expected);
}

// Option names match whole and by case. A value is the token after the first match, and the
// fallback comes back when the option is the last token or absent.
TEST(CommandTokens, OptionsMatchExactlyAndValuesFollowThem) {
  const CommandTokens tokens = splitCommandLine(u"x.exe -delete -path /a -path /b -last");
  EXPECT_TRUE(hasOption(tokens, u"-delete"));
  EXPECT_FALSE(hasOption(tokens, u"-DELETE"));
  EXPECT_FALSE(hasOption(tokens, u"-del"));
  EXPECT_EQ(optionValue(tokens, u"-path", u"none"), u"/a");
  EXPECT_EQ(optionValue(tokens, u"-last", u"none"), u"none");
  EXPECT_EQ(optionValue(tokens, u"-missing", u"none"), u"none");
}

// Joining and then splitting must give back each argument as it was: spaces, "=", a tab and an
// empty argument all survive.
TEST(CommandTokens, JoinedArgumentsSplitBackIntoTheSameArguments) {
  std::string program = "/opt/a b/uninstall.exe", option = "-path", folder = "/tmp/x=y\tz", empty;
  char* arguments[] = {program.data(), option.data(), folder.data(), empty.data()};
  EXPECT_EQ(splitCommandLine(joinArguments(4, arguments)),
            (CommandTokens{u"/opt/a b/uninstall.exe", u"-path", u"/tmp/x=y\tz", u""}));
}

}  // namespace
