/*
 * Tests that VPJsonObject writes compact JSON with keys in the order they were added. Parsed
 * values read back through VPJsonHandle only as the type they hold. Text that is not an object is
 * refused and leaves an empty root.
 */
#include <string>

#include <gtest/gtest.h>

#include "stringarg/VPStringArgA.h"
#include "vpcommon/VPJsonObject.h"

using vp::VPJsonHandle;
using vp::VPJsonObject;
using vp::VPStringArgA;

TEST(VPJsonObject, WritesKeysInTheOrderTheyWereAddedAndReadsThemBack) {
  VPJsonObject object;
  object.setInt("z_id", 1);
  object.setStringArray("a_list", {"one", "", "三"});
  object.setUInt("m_value", 4000000000u);
  object.setString("b_text", "");
  std::string text;
  VPStringArgA sink(text);
  ASSERT_TRUE(object.jsonWrite(&sink));
  // The keys come out as added, not sorted, so z_id comes before a_list, and non-ASCII text stays
  // as raw UTF-8 bytes.
  EXPECT_EQ(text, "{\"z_id\":1,\"a_list\":[\"one\",\"\",\"三\"],\"m_value\":4000000000,\"b_text\":\"\"}");

  VPJsonObject parsed;
  ASSERT_TRUE(parsed.jsonParse(text));
  int id = 0;
  EXPECT_TRUE(parsed.root().get("z_id").asInt(&id));
  EXPECT_EQ(id, 1);
  unsigned value = 0;
  EXPECT_TRUE(parsed.root().get("m_value").asUInt(&value));
  EXPECT_EQ(value, 4000000000u);
  // 4000000000 is above INT_MAX, so asInt refuses it while asUInt accepts it.
  EXPECT_FALSE(parsed.root().get("m_value").asInt(&id));  // does not fit
  VPJsonHandle list = parsed.root().get("a_list");
  ASSERT_EQ(list.size(), 3u);
  std::string element;
  EXPECT_TRUE(list.at(2).asString(&element));
  EXPECT_EQ(element, "三");
  // An index past the end gives an invalid handle rather than failing.
  EXPECT_FALSE(list.at(3).isValid());
}

TEST(VPJsonObject, ReadsOfMissingOrMistypedValuesFail) {
  VPJsonObject parsed;
  ASSERT_TRUE(parsed.jsonParse("{\"n\":-3,\"s\":\"7\",\"f\":1.5,\"a\":[1]}"));
  int number = 0;
  unsigned unsignedNumber = 0;
  std::string text;
  EXPECT_TRUE(parsed.root().get("n").asInt(&number));
  EXPECT_EQ(number, -3);
  // A negative number does not read as unsigned, the string "7" does not read as a number, and 1.5
  // is not cut down to an int.
  EXPECT_FALSE(parsed.root().get("n").asUInt(&unsignedNumber));
  EXPECT_FALSE(parsed.root().get("s").asInt(&number));
  EXPECT_FALSE(parsed.root().get("f").asInt(&number));
  EXPECT_FALSE(parsed.root().get("missing").asString(&text));
  EXPECT_FALSE(parsed.root().get("a").at(0).asString(&text));
  // get with a key on an array gives an invalid handle.
  EXPECT_EQ(parsed.root().get("a").get("x").isValid(), false);
}

TEST(VPJsonObject, RefusesTextThatIsNotAnObject) {
  // Refused: empty text, an unclosed object, an array, bare scalars, and an object followed by
  // more text.
  for (const char* text : {"", "{", "[1,2]", "17", "{\"a\":1} trailing", "\"s\""}) {
    VPJsonObject parsed;
    EXPECT_FALSE(parsed.jsonParse(text)) << text;
    // A refused parse leaves a root with no keys.
    EXPECT_FALSE(parsed.root().get("a").isValid()) << text;
  }
}
