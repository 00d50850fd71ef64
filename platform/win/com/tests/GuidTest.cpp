#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "base/ErrorCodes.h"
#include "com/Guid.h"
#include "kernel/TextConversion.h"

namespace {

std::string Text(const GUID& guid) {
  WCHAR buffer[39];
  EXPECT_EQ(StringFromGUID2(guid, buffer, 39), 39);
  return winport::Utf16ToUtf8(buffer);
}

TEST(Guid, WritesTheUpperCaseRegistryForm) {
  const GUID guid{0x0123abcd, 0x45ef, 0x4a0b, {0x8c, 0x0d, 0xe1, 0xf2, 0x03, 0x14, 0x25, 0x36}};
  EXPECT_EQ(Text(guid), "{0123ABCD-45EF-4A0B-8C0D-E1F203142536}");
  WCHAR small[38];
  EXPECT_EQ(StringFromGUID2(guid, small, 38), 0);
}

TEST(Guid, NewGuidsAreRandomVersion4AndDistinct) {
  const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    GUID guid{};
    ASSERT_EQ(CoCreateGuid(&guid), S_OK);
    const std::string text = Text(guid);
    EXPECT_TRUE(std::regex_match(text, form)) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

}  // namespace
