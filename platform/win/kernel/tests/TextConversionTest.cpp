/*
 * Tests the UTF-8 and UTF-16 converters and the Win32 wrappers built on them: round trips,
 * replacement of malformed input, and the size and error rules of MultiByteToWideChar and
 * WideCharToMultiByte.
 */
#include <gtest/gtest.h>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/TextConversion.h"

using winport::Utf16ToUtf8;
using winport::Utf8ToUtf16;

TEST(TextConversion, RoundTripsChineseAndAstralText) {
  // The character above U+FFFF becomes a surrogate pair of two UTF-16 units.
  const std::string text = "卸载 Veyo \xF0\x9F\x98\x80";  // includes a character outside the BMP
  const std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, u"卸载 Veyo \U0001F600");
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(TextConversion, InvalidInputBecomesReplacementCharacter) {
  struct Case {
    std::string input;
    std::u16string expected;
  };
  // Each malformed sequence becomes a single U+FFFD, not one per byte.
  const Case cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},          // a byte that never starts a sequence
      {"\xC0\xAF", u"\uFFFD"},               // overlong slash
      {"\xE4\xB8", u"\uFFFD"},               // cut three-byte sequence
      {"\xED\xA0\x80", u"\uFFFD"},           // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},       // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.input), c.expected) << c.input;
  // A lone high surrogate has no UTF-8 form, so it comes out as the replacement character's three
  // bytes.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(TextConversion, MultiByteToWideCharFollowsWin32SizeRules) {
  // With -1 the input is read up to its nul and the count includes the terminator. An explicit
  // length of 3 counts only the 3 letters.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);  // counts the terminator
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 0), 3);

  WCHAR buffer[4] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, buffer, 4), 4);
  EXPECT_EQ(std::u16string(buffer), u"abc");

  SetLastError(0);
  // "abcd" needs 5 units including the nul, one more than the buffer holds, so the call returns 0.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", -1, buffer, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Code page 1252 is refused with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, buffer, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(TextConversion, WideCharToMultiByteFollowsWin32SizeRules) {
  // 4 is three UTF-8 bytes plus the nul, so CP_ACP converts as UTF-8 here.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"中", -1, nullptr, 0, nullptr, nullptr), 4);
  char buffer[8] = {};
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"中", -1, buffer, 8, nullptr, nullptr), 4);
  EXPECT_STREQ(buffer, "中");
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"中", -1, buffer, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}
