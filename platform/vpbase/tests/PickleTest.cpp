#include <gtest/gtest.h>

#include <string>

#include "vpbase/Pickle.h"

namespace {

TEST(PickleTest, FieldsReadBackInWritingOrder) {
  base::Pickle pickle;
  ASSERT_TRUE(pickle.WriteInt(-5));
  ASSERT_TRUE(pickle.WriteBool(true));
  ASSERT_TRUE(pickle.WriteString("héllo"));
  ASSERT_TRUE(pickle.WriteData("\0\1\2", 3));
  ASSERT_TRUE(pickle.WriteUInt32(0xFFFFFFFFu));
  ASSERT_TRUE(pickle.WriteBytes("raw", 3));

  base::PickleIterator reader(pickle);
  int integer = 0;
  bool flag = false;
  std::string text;
  const char* data = nullptr;
  int length = 0;
  std::uint32_t unsigned_value = 0;
  const char* raw = nullptr;
  ASSERT_TRUE(reader.ReadInt(&integer));
  ASSERT_TRUE(reader.ReadBool(&flag));
  ASSERT_TRUE(reader.ReadString(&text));
  ASSERT_TRUE(reader.ReadData(&data, &length));
  ASSERT_TRUE(reader.ReadUInt32(&unsigned_value));
  ASSERT_TRUE(reader.ReadBytes(&raw, 3));
  EXPECT_EQ(integer, -5);
  EXPECT_TRUE(flag);
  EXPECT_EQ(text, "héllo");
  EXPECT_EQ(std::string(data, static_cast<std::size_t>(length)), std::string("\0\1\2", 3));
  EXPECT_EQ(unsigned_value, 0xFFFFFFFFu);
  EXPECT_EQ(std::string(raw, 3), "raw");
  EXPECT_FALSE(reader.ReadInt(&integer));
}

TEST(PickleTest, Int32FieldsAreFourBytesEach) {
  base::Pickle pickle;
  pickle.WriteInt(1);
  pickle.WriteInt(2);
  EXPECT_EQ(pickle.payload_size(), 8u);
  EXPECT_EQ(pickle.size(), 12u);
}

TEST(PickleTest, ReadsFailWhenThePayloadRunsOut) {
  base::Pickle pickle;
  pickle.WriteInt(100);  // read back as a data block's length, with no bytes behind it
  base::PickleIterator reader(pickle);
  const char* data = nullptr;
  int length = -1;
  EXPECT_FALSE(reader.ReadData(&data, &length));
  EXPECT_EQ(length, -1);
  // A failed read leaves the position where it was.
  int value = 0;
  EXPECT_TRUE(reader.ReadInt(&value));
  EXPECT_EQ(value, 100);

  base::Pickle negative;
  negative.WriteInt(-1);
  base::PickleIterator negative_reader(negative);
  std::string text;
  EXPECT_FALSE(negative_reader.ReadString(&text));
}

TEST(PickleTest, ViewOverBytesAndDeepCopy) {
  base::Pickle pickle;
  pickle.WriteString("kept");
  std::string bytes(static_cast<const char*>(pickle.data()), pickle.size());
  base::Pickle view(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(view.data(), bytes.data());
  base::Pickle copy(view);
  bytes.assign(bytes.size(), 'z');
  base::PickleIterator reader(copy);
  std::string text;
  ASSERT_TRUE(reader.ReadString(&text));
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(view.WriteInt(1));  // a view is read-only

  base::Pickle short_view(bytes.data(), 3);
  EXPECT_EQ(short_view.data(), nullptr);
}

}  // namespace
