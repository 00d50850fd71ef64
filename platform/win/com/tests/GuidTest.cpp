/*
 * Tests StringFromGUID2 and CoCreateGuid through the text form of GUIDs. Text writes a GUID in its
 * braced form and checks the count that StringFromGUID2 returns before converting to UTF-8.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/ErrorCodes.h"
#include "com/Guid.h"
#include "kernel/TextConversion.h"

namespace {

std::string Text(const GUID& guid) {
  WCHAR buffer[39];
  // 39 is the 38 characters of the braced form plus the terminating null, and the returned count
  // includes the null.
  EXPECT_EQ(StringFromGUID2(guid, buffer, 39), 39);
  return winport::Utf16ToUtf8(buffer);
}

TEST(Guid, WritesTheUpperCaseRegistryForm) {
  const GUID guid{0x0123abcd, 0x45ef, 0x4a0b, {0x8c, 0x0d, 0xe1, 0xf2, 0x03, 0x14, 0x25, 0x36}};
  EXPECT_EQ(Text(guid), "{0123ABCD-45EF-4A0B-8C0D-E1F203142536}");
  WCHAR small[38];
  // A buffer one short of 39 is refused with 0 rather than given a truncated string.
  EXPECT_EQ(StringFromGUID2(guid, small, 38), 0);
}

TEST(Guid, NewGuidsAreRandomVersion4AndDistinct) {
  const std::string hex = "0123456789ABCDEF";
  auto shaped = [&](const std::string& text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    // Positions 9, 14, 19 and 24 hold the dashes of the 8-4-4-4-12 layout; every other inner
    // position must be an upper-case hex digit.
    for (std::size_t i = 1; i < 37; ++i) {
      const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
      if (dash ? text[i] != '-' : hex.find(text[i]) == std::string::npos) return false;
    }
    return text[15] == '4' && std::string("89AB").find(text[20]) != std::string::npos;  // version 4, RFC variant
  };
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    GUID guid{};
    ASSERT_EQ(CoCreateGuid(&guid), S_OK);
    const std::string text = Text(guid);
    EXPECT_TRUE(shaped(text)) << text;
    seen.insert(text);
  }
  // 200 entries in the set means no GUID repeated.
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

}  // namespace
