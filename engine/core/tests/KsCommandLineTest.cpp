/*
 * Checks KsCommandLine: splitting text into tokens, exact option look-up by position, and reading
 * an option's value from the token after it. It also checks the round trip of real process
 * arguments through a probe program. Tokens copies each token into a std::u16string so whole lists
 * compare in one expectation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KsCommandLine.h"
#include "kernel/TextConversion.h"
#include "support/ProbeRun.h"

namespace {

std::vector<std::u16string> Tokens(const KsCommandLine& line) {
  std::vector<std::u16string> tokens;
  for (int i = 0; i < line.count(); ++i) tokens.emplace_back(line.at(i).data(), line.at(i).length());
  return tokens;
}

}  // namespace

TEST(KsCommandLine, SplitsAtSeparatorsAndQuotes) {
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> tokens;
  };
  // As the cases show, '=' and white space separate tokens. A quote opening a token groups up to
  // the closing quote, while a quote inside a token is kept as a character. Empty quotes give an
  // empty token, and an unclosed quote leaves the rest split as usual.
  const Case cases[] = {
      {u"C:\\veyo\\uninstall.exe -path=\"C:\\Program Files\\veyo\" -delete",
       {u"C:\\veyo\\uninstall.exe", u"-path", u"C:\\Program Files\\veyo", u"-delete"}},
      {u"one \"\" two", {u"one", u"", u"two"}},
      {u"one \"two three", {u"one", u"two", u"three"}},
      {u"  a \t\n b==c  ", {u"a", u"b", u"c"}},
      {u"a\"b c", {u"a\"b", u"c"}},
      {u"\"x\"y", {u"x", u"y"}},
      {u"", {}},
      {u"\"", {}},  // an unclosed quote makes no empty token, at the end or before a separator
      {u"one \" two", {u"one", u"two"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tokens(KsCommandLine(KsString(c.text))), c.tokens) << winport::Utf16ToUtf8(c.text);
  }
}

TEST(KsCommandLine, NulEndsTheText) {
  const char16_t text[] = u"a b\0c d";
  // The length 7 includes the 0 at index 3, and splitting stops there.
  const KsCommandLine line(KsString(text, 7));
  EXPECT_EQ(Tokens(line), (std::vector<std::u16string> {u"a", u"b"}));
}

TEST(KsCommandLine, FindsOptionsExactly) {
  const KsCommandLine line(KsString(u"prog -path=/a -Delete -silent"));
  EXPECT_TRUE(line.contains(KsString(u"-path")));
  EXPECT_FALSE(line.contains(KsString(u"-delete"))) << "letter case matters";
  // The index counts tokens from the program at 0; a prefix such as "-pat" finds nothing.
  EXPECT_EQ(line.indexOf(KsString(u"-Delete")), 3);
  EXPECT_EQ(line.indexOf(KsString(u"-pat")), -1);
}

TEST(KsCommandLine, ValueIsTheNextTokenElseTheDefault) {
  const KsCommandLine line(KsString(u"prog -path=/a -delete"));
  const KsString fallback(u"none");
  EXPECT_EQ(line.value(KsString(u"-path"), fallback), KsString(u"/a"));
  EXPECT_EQ(line.value(KsString(u"-delete"), fallback), fallback) << "last token";
  EXPECT_EQ(line.value(KsString(u"-absent"), fallback), fallback);
  // Returned by value: the result outlives a temporary default.
  const KsString kept = line.value(KsString(u"-absent"), KsString(u"temporary"));
  EXPECT_EQ(kept, KsString(u"temporary"));
}

TEST(KsCommandLine, ProcessCommandLineRoundTripsEveryArgument) {
  const std::string folder = "/tmp/Veyo 卸载/Grüße dir";
  const std::vector<std::string> lines = engine_testing::RunCoreProbe(
      {"-path", folder, "-name=" + folder, "-delete", "a=b", "", "x"});
  std::vector<std::string> tokens;
  for (const std::string& line : lines) {
    // rfind at position 0 is a prefix test; substr(6) drops "token ".
    if (line.rfind("token ", 0) == 0) tokens.push_back(line.substr(6));
  }
  ASSERT_EQ(tokens.size(), 9u) << "program path plus eight tokens";
  const std::vector<std::string> expected {"-path", folder, "-name", folder, "-delete", "a=b", "", "x"};
  // Seven arguments become eight tokens because "-name=" joined to the folder splits at '='; the
  // empty argument stays an empty token.
  EXPECT_EQ(std::vector<std::string>(tokens.begin() + 1, tokens.end()), expected);
}
