/*
 * Tests KsString, a string of char16_t units whose copies share one text block until one of them
 * changes. The cases cover null versus empty strings, conversion of local 8-bit text,
 * copy-on-write, appending, the growth rule of KsTextBlock, comparison, searches with clamped
 * starts, substrings, truncation, replacement, upper-casing and number formatting, including the
 * fallback for a bad base that reports through KsDebug.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/KsDebug.h"
#include "core/KsString.h"
#include "core/KsTextBlock.h"
#include "kernel/TextConversion.h"

namespace {

// Copies exactly length() units, so the comparisons do not rely on the terminating zero.
std::u16string Text(const KsString& s) { return std::u16string(s.data(), static_cast<std::size_t>(s.length())); }

std::vector<std::u16string> g_debuggerLines;
// Installed as KsDebug's debugger output so the test can count the lines sent there.
void CaptureDebugger(const char16_t* text) { g_debuggerLines.emplace_back(text); }

}  // namespace

TEST(KsString, NullAndEmptyAreDifferentButEqual) {
  const KsString null;
  const KsString empty(u"");
  EXPECT_TRUE(null.isNull());
  EXPECT_FALSE(empty.isNull());
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(null, empty);
  // Even a null string's data() points at a zero unit, so it can be read as an empty C string.
  EXPECT_EQ(null.data()[0], 0);
  EXPECT_TRUE(KsString(static_cast<const char16_t*>(nullptr)).isNull());
  EXPECT_TRUE(KsString(static_cast<const char*>(nullptr)).isNull());
  EXPECT_TRUE(KsString::fromLocal8Bit(nullptr).isNull());
}

TEST(KsString, ConvertsLocal8BitText) {
  EXPECT_EQ(Text(KsString("卸载 Grüße")), u"卸载 Grüße");
  EXPECT_EQ(Text(KsString::fromLocal8Bit("abcdef", 3)), u"abc");
  EXPECT_EQ(Text(KsString(u'x')), u"x");
  EXPECT_EQ(Text(KsString(u"abcdef", 2)), u"ab");
}

TEST(KsString, CopyOnWriteLeavesTheSourceAlone) {
  KsString source(u"abc");
  KsString copy = source;
  EXPECT_EQ(copy.data(), source.data()) << "copies share the block";
  EXPECT_FALSE(source.isDetached());
  copy.append(u"def");
  EXPECT_EQ(Text(source), u"abc");
  EXPECT_EQ(Text(copy), u"abcdef");
  // The append gave copy its own block and released its share of source's, so the count of source
  // is back at 1.
  EXPECT_TRUE(source.isDetached()) << "the source's count is back at 1";
  EXPECT_NE(copy.data(), source.data());
}

TEST(KsString, AppendOfNullAndToNull) {
  KsString abc(u"abc");
  const char16_t* before = abc.data();
  abc.append(KsString());
  EXPECT_EQ(abc.data(), before);
  EXPECT_EQ(Text(abc), u"abc");

  KsString null;
  null.append(abc);
  EXPECT_EQ(null.data(), abc.data()) << "takes the block of abc";

  KsString self(u"ab");
  self.append(self);
  EXPECT_EQ(Text(self), u"abab");

  KsString grown;
  // A thousand one-unit appends force repeated growth, and the unit after the last one stays zero.
  for (int i = 0; i < 1000; ++i) grown.append(u'a' + i % 26);
  EXPECT_EQ(grown.length(), 1000);
  EXPECT_EQ(grown.at(999), u'a' + 999 % 26);
  EXPECT_EQ(grown.data()[1000], 0);
  EXPECT_EQ(Text(KsString(u"ab") + KsString(u"cd")), u"abcd");
  EXPECT_EQ(Text(KsString(u"ab").append("卸")), u"ab卸");
}

TEST(KsString, GrowthRuleGivesTheDocumentedCapacities) {
  // Two fixed points pin the rule: a request of 1 gets 9 units and one of 6 gets exactly 6; the
  // loop only requires that capacity never falls below the request.
  EXPECT_EQ(KsTextBlock<char16_t>::grownCapacity(1), 9);
  EXPECT_EQ(KsTextBlock<char16_t>::grownCapacity(6), 6);
  for (int n : {1, 7, 22, 100, 2037, 2038, 5000}) EXPECT_GE(KsTextBlock<char16_t>::grownCapacity(n), n) << n;
}

TEST(KsString, CompareUsesUnitDifferencesThenLengths) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int expected;
  };
  // Returns the difference of the first unequal units, otherwise the difference in lengths: "ab"
  // against "abc" gives -1, "b" against "abc" gives 'b' - 'a' = 1, and 0xFFFF against 'a' stays
  // positive.
  const Case cases[] = {
      {u"ab", u"abc", -1}, {u"b", u"abc", 1}, {u"abc", u"abc", 0}, {u"", u"a", -1}, {u"\xFFFF", u"a", 0xFFFF - 'a'},
  };
  for (const Case& c : cases) EXPECT_EQ(KsString(c.a).compare(KsString(c.b)), c.expected);
  EXPECT_TRUE(KsString(u"a") < KsString(u"b"));
  EXPECT_FALSE(KsString(u"b") < KsString(u"a"));
}

TEST(KsString, StartsWith) {
  const KsString null;
  const KsString empty(u"");
  const KsString abc(u"abc");
  // A null string starts with null but not with empty, while an empty string starts with both.
  EXPECT_TRUE(null.startsWith(null));
  EXPECT_FALSE(null.startsWith(empty));
  EXPECT_TRUE(empty.startsWith(empty));
  EXPECT_TRUE(empty.startsWith(null));
  EXPECT_FALSE(empty.startsWith(abc));
  EXPECT_TRUE(abc.startsWith(KsString(u"ab")));
  EXPECT_FALSE(abc.startsWith(KsString(u"abcd")));
  EXPECT_FALSE(abc.startsWith(KsString(u"b")));
}

TEST(KsString, SearchesClampTheirStart) {
  const KsString s(u"abcabc");
  EXPECT_EQ(s.indexOf(u'c'), 2);
  EXPECT_EQ(s.indexOf(u'c', 3), 5);
  EXPECT_EQ(s.indexOf(u'z'), -1);
  EXPECT_EQ(s.indexOf(u'a', -5), 0) << "negative start counts from 0";
  EXPECT_EQ(s.indexOf(u'a', 6), -1);
  EXPECT_EQ(s.indexOf(KsString(u"ca")), 2);
  EXPECT_EQ(s.indexOf(KsString(u"bc"), 2), 4);
  EXPECT_EQ(s.indexOf(KsString(u"bd")), -1);
  EXPECT_EQ(KsString(u"").indexOf(KsString(u"")), -1);
  EXPECT_EQ(s.lastIndexOf(u'a'), 3);
  // A negative start counts back from the end of "abcabc": -1 is unit 5, so the last 'a' is 3; -4
  // is unit 2, so it is 0; -7 lies before the start.
  EXPECT_EQ(s.lastIndexOf(u'a', -1), 3);
  EXPECT_EQ(s.lastIndexOf(u'a', -4), 0);
  EXPECT_EQ(s.lastIndexOf(u'a', -7), -1);
  EXPECT_EQ(s.lastIndexOf(u'c', 100), 5) << "a start past the end counts from the last unit";
  EXPECT_EQ(KsString().lastIndexOf(u'a'), -1);
}

TEST(KsString, LeftRightAndMid) {
  const KsString s(u"abcde");
  EXPECT_EQ(Text(s.left(2)), u"ab");
  EXPECT_EQ(Text(s.right(2)), u"de");
  // A negative count for left, or the full length for right, returns the same shared block rather
  // than a copy.
  EXPECT_EQ(s.left(-1).data(), s.data()) << "whole string, shared";
  EXPECT_EQ(s.right(5).data(), s.data());
  struct Case {
    int position;
    int n;
    const char16_t* expected;  // null: the null string
  };
  // A negative position shortens the count: (-2, 4) spans units -2 to 1 and gives "ab"; a position
  // at the end gives the null string, while (-9, 3) ends before the start and gives an empty,
  // non-null one.
  const Case cases[] = {
      {-2, 4, u"ab"}, {1, -1, u"bcde"}, {5, 1, nullptr}, {1, 2, u"bc"}, {3, 100, u"de"}, {-9, 3, u""}, {0, 0, u""},
  };
  for (const Case& c : cases) {
    const KsString part = s.mid(c.position, c.n);
    if (c.expected == nullptr) {
      EXPECT_TRUE(part.isNull()) << c.position;
    } else {
      EXPECT_EQ(Text(part), c.expected) << c.position << "," << c.n;
      EXPECT_FALSE(part.isNull()) << c.position << "," << c.n;
    }
  }
  EXPECT_EQ(s.mid(0).data(), s.data());
  EXPECT_TRUE(KsString().mid(0).isNull());
}

TEST(KsString, TruncateAndClear) {
  KsString s(u"abcdef");
  KsString shared = s;
  // Truncating a shared string gives it its own block first, so shared keeps all six units.
  s.truncate(3);
  EXPECT_EQ(Text(s), u"abc");
  EXPECT_EQ(s.data()[3], 0);
  EXPECT_EQ(Text(shared), u"abcdef");
  s.truncate(10);
  EXPECT_EQ(Text(s), u"abc") << "a length at or past the end leaves the string alone";
  s.truncate(0);
  EXPECT_TRUE(s.isEmpty());
  EXPECT_FALSE(s.isNull());
  s.clear();
  EXPECT_TRUE(s.isNull());
}

TEST(KsString, ReplaceWithoutOverlap) {
  struct Case {
    const char16_t* text;
    const char16_t* before;
    const char16_t* after;
    const char16_t* expected;
  };
  // Matches are replaced from left to right, and each replaced match is skipped: "aaa" with "aa"
  // gives "ba", an empty before changes nothing, and an after that contains before is not searched
  // again.
  const Case cases[] = {
      {u"aaa", u"aa", u"b", u"ba"},          {u"a\\b\\c", u"\\", u"/", u"a/b/c"},
      {u"abc", u"", u"x", u"abc"},           {u"abcabc", u"bc", u"", u"aa"},
      {u"xyz", u"q", u"r", u"xyz"},          {u"ab", u"ab", u"abab", u"abab"},
  };
  for (const Case& c : cases) {
    KsString s(c.text);
    EXPECT_EQ(Text(s.replace(KsString(c.before), KsString(c.after))), c.expected) << winport::Utf16ToUtf8(c.text);
  }
}

TEST(KsString, ToUpperLeavesTheSource) {
  const KsString s(u"abc-Z卸é");
  // Only the ASCII letters change here; "卸" and "é" pass through as they are, and s keeps its
  // text.
  EXPECT_EQ(Text(s.toUpper()), u"ABC-Z卸é");
  EXPECT_EQ(Text(s), u"abc-Z卸é");
}

TEST(KsString, NumberInEveryBaseFitsItsBuffer) {
  struct Case {
    int value;
    int base;
    const char16_t* expected;
  };
  // Negative values get a minus sign in base 10, but in base 2 they print their 32-bit
  // two's-complement bits, so -1 is 32 ones and INT_MIN is a one followed by 31 zeros.
  const Case cases[] = {
      {0, 10, u"0"},
      {-42, 10, u"-42"},
      {INT_MIN, 10, u"-2147483648"},
      {255, 16, u"ff"},
      {-1, 2, u"11111111111111111111111111111111"},
      {INT_MIN, 2, u"10000000000000000000000000000000"},
      {35, 36, u"z"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(KsString::number(c.value, c.base)), c.expected) << c.value;
}

TEST(KsString, NumberWithABadBaseFallsBackToTenAndSaysSo) {
  g_debuggerLines.clear();
  KsDebug::setDebuggerOutput(CaptureDebugger);
  testing::internal::CaptureStdout();
  // Bases 1 and 37 fall outside the range these tests accept, so both values come out in base 10
  // and each call writes one debugger line, while stdout is captured to check the message prefix.
  const KsString one = KsString::number(12, 1);
  const KsString many = KsString::number(12, 37);
  const std::string out = testing::internal::GetCapturedStdout();
  KsDebug::setDebuggerOutput(nullptr);
  EXPECT_EQ(Text(one), u"12");
  EXPECT_EQ(Text(many), u"12");
  EXPECT_EQ(g_debuggerLines.size(), 2u);
  EXPECT_EQ(out.rfind("Debug: KsString::number", 0), 0u) << out;
}
