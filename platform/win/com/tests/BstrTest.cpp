/*
 * Tests the BSTR helpers. Lengths count both UTF-16 units and bytes, embedded NULs survive, and
 * null reads as empty. The SysAlloc functions build strings from terminated text, from a prefix,
 * or as zero-filled space.
 */
#include <gtest/gtest.h>

#include <string>

#include "com/Bstr.h"

namespace {

TEST(Bstr, KeepsEmbeddedNulsAndCountsBytes) {
  // The length is passed explicitly because the pointer-only constructor would stop at the first
  // NUL.
  const std::u16string text(u"a\0b\0c", 5);
  BSTR copy = winport::AllocBstr(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(SysStringLen(copy), 5u);
  // The byte length is two bytes for each of the 5 units.
  EXPECT_EQ(SysStringByteLen(copy), 10u);
  EXPECT_EQ(copy[5], 0);  // terminated after the last character
  EXPECT_EQ(winport::BstrText(copy), text);
  SysFreeString(copy);
}

TEST(Bstr, NullReadsAsEmpty) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  EXPECT_EQ(winport::BstrText(nullptr), u"");
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
}

TEST(Bstr, AllocatesFromTerminatedTextAndZeroFillsWithoutText) {
  BSTR word = SysAllocString(u"Navigate");
  EXPECT_EQ(winport::BstrText(word), u"Navigate");
  SysFreeString(word);

  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);  // an empty BSTR is not null
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);

  // A null source with a length allocates that many zero characters.
  BSTR zeros = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(winport::BstrText(zeros), std::u16string(3, u'\0'));
  SysFreeString(zeros);

  // The length cuts the source short: only the first 2 of 6 characters are copied.
  BSTR prefix = SysAllocStringLen(u"abcdef", 2);
  EXPECT_EQ(winport::BstrText(prefix), u"ab");
  SysFreeString(prefix);
}

}  // namespace
