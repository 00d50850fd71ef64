/*
 * Tests the key-value text codec and key translation: parsing in the query style or the
 * colon-comma style, loose object text, sorted writing, the section form, and which keys
 * TranslateKey shortens.
 */
#include <gtest/gtest.h>

#include "KeyMap.h"
#include "KeyValueCodec.h"

using vp::tally::KeyValueCodec;
using vp::tally::KeyValueMap;

TEST(KeyValueCodec, ParsesEitherSeparatorStyle) {
  struct Case {
    std::u16string text;
    KeyValueMap expected;
  };
  // A piece splits at its first "=", a piece with none is dropped, and an empty key or value is
  // kept.
  const Case cases[] = {
      {u"b=2&a=1", {{u"a", u"1"}, {u"b", u"2"}}},
      {u"a=1&a=2", {{u"a", u"1"}}},                       // the first value stays
      {u"a=x=y&noseparator&=v&c=", {{u"a", u"x=y"}, {u"", u"v"}, {u"c", u""}}},
      {u"dur:5,gam:x", {{u"dur", u"5"}, {u"gam", u"x"}}},  // neither "&" nor "="
      {u"url:http://h,k:v", {{u"url", u"http://h"}, {u"k", u"v"}}},
      {u"a:1,b=2", {{u"a:1,b", u"2"}}},                    // one "=" switches to the query style
      {u"last=piece&", {{u"last", u"piece"}}},
  };
  for (const Case& c : cases) {
    KeyValueMap map;
    KeyValueCodec::Parse(c.text, map);
    EXPECT_EQ(map, c.expected);
  }
}

TEST(KeyValueCodec, ParseResultTellsWhetherAnythingWasRead) {
  KeyValueMap map;
  EXPECT_FALSE(KeyValueCodec::Parse(u"", map));
  EXPECT_FALSE(KeyValueCodec::Parse(u"no separators", map));
  EXPECT_TRUE(KeyValueCodec::Parse(u"k=v", map));
}

TEST(KeyValueCodec, LooseObjectTextYieldsItsPairs) {
  KeyValueMap map;
  ASSERT_TRUE(KeyValueCodec::ParseLoose(u"{ \"duration\" : \"15\", 'game' : 'chess' }", map));
  EXPECT_EQ(map, (KeyValueMap {{u"duration", u"15"}, {u"game", u"chess"}}));
}

TEST(KeyValueCodec, WritesInCodeUnitOrderLeavingOutEmptyParts) {
  const KeyValueMap map = {{u"b", u"2"}, {u"a", u"1"}, {u"empty", u""}, {u"", u"nokey"}, {u"Z", u"upper"},
                           {u"\u00e9", u"accent"}};
  // Empty keys and empty values are dropped. By code unit value, "Z" sorts before "a" and "é"
  // sorts after "b".
  EXPECT_EQ(KeyValueCodec::Write(map), u"Z=upper&a=1&b=2&\u00e9=accent");
  EXPECT_EQ(KeyValueCodec::Write({}), u"");
}

TEST(KeyValueCodec, SectionFormRoundTrips) {
  KeyValueMap map;
  // Sections split at "---" and each one at its first "=", so values may hold "=" and "&"; writing
  // sorts the sections by key.
  ASSERT_TRUE(KeyValueCodec::ParseSection(u"b=y=2&z=3---a=x=1", map));
  EXPECT_EQ(map, (KeyValueMap {{u"a", u"x=1"}, {u"b", u"y=2&z=3"}}));
  EXPECT_EQ(KeyValueCodec::WriteSection(map), u"a=x=1---b=y=2&z=3");
}

TEST(KeyMap, TranslatesLongKeysOnly) {
  EXPECT_EQ(vp::tally::TranslateKey(u"duration"), u"dur");
  EXPECT_EQ(vp::tally::TranslateKey(u"brower_version"), u"bve");
  EXPECT_EQ(vp::tally::TranslateKey(u"net_version"), u"nve");
  // Keys that are already short, or that differ in case, come back unchanged.
  EXPECT_EQ(vp::tally::TranslateKey(u"dur"), u"dur");
  EXPECT_EQ(vp::tally::TranslateKey(u"Duration"), u"Duration");
}
