/*
 * Tests base::Pickle and PickleIterator. Fields read back in the order they were written. An int
 * takes 4 bytes of payload behind a 4-byte header. A failed read leaves the read position
 * unchanged. Buffers freed by dead pickles can be reused without live pickles losing bytes. A
 * payload size known up front avoids regrowing the buffer. A Pickle built over outside bytes is a
 * read-only view, and its copy owns its own bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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
  // All six fields have been consumed, so a further read finds no payload and fails.
  EXPECT_FALSE(reader.ReadInt(&integer));
}

TEST(PickleTest, Int32FieldsAreFourBytesEach) {
  base::Pickle pickle;
  pickle.WriteInt(1);
  pickle.WriteInt(2);
  // Two ints of 4 bytes each make an 8-byte payload.
  EXPECT_EQ(pickle.payload_size(), 8u);
  // The extra 12 - 8 = 4 bytes are the header.
  EXPECT_EQ(pickle.size(), 12u);
}

TEST(PickleTest, ReadsFailWhenThePayloadRunsOut) {
  base::Pickle pickle;
  pickle.WriteInt(100);  // read back as a data block's length, with no bytes behind it
  base::PickleIterator reader(pickle);
  const char* data = nullptr;
  int length = -1;
  EXPECT_FALSE(reader.ReadData(&data, &length));
  // The failed read did not write to its output.
  EXPECT_EQ(length, -1);
  // A failed read leaves the position where it was.
  int value = 0;
  EXPECT_TRUE(reader.ReadInt(&value));
  EXPECT_EQ(value, 100);

  base::Pickle negative;
  negative.WriteInt(-1);
  base::PickleIterator negative_reader(negative);
  std::string text;
  // A string length of -1 is rejected rather than read.
  EXPECT_FALSE(negative_reader.ReadString(&text));
}

TEST(PickleTest, GrowingIntoARecycledBufferKeepsEarlierFields) {
  // Buffers of dead pickles of many sizes are recycled; live ones must never share or lose bytes.
  std::vector<std::unique_ptr<base::Pickle>> live;
  for (int round = 0; round < 3; ++round) {
    // Sizes grow by half each step: 500, 750, 1125, and so on up to 218809, giving 16 pickles per
    // round.
    for (int size = 500; size < 300000; size = size * 3 / 2) {
      auto pickle = std::make_unique<base::Pickle>();
      pickle->WriteInt(size);
      // The fill letter depends on the size, so bytes from another pickle show up as wrong
      // letters; size 500 gives 'a' + 6 = 'g'.
      std::string data(static_cast<std::size_t>(size), static_cast<char>('a' + size % 26));
      pickle->WriteData(data.data(), size);
      // The trailing -size checks the bytes that follow the data block.
      pickle->WriteInt(-size);
      live.push_back(std::move(pickle));
    }
    // Every other one dies, handing its buffer to the next round.
    for (std::size_t i = 0; i < live.size(); i += 2) live[i].reset();
    for (const auto& pickle : live) {
      if (!pickle) continue;
      base::PickleIterator reader(*pickle);
      int size = 0, tail = 0;
      const char* data = nullptr;
      int length = 0;
      ASSERT_TRUE(reader.ReadInt(&size));
      ASSERT_TRUE(reader.ReadData(&data, &length));
      ASSERT_TRUE(reader.ReadInt(&tail));
      ASSERT_EQ(length, size);
      EXPECT_EQ(tail, -size);
      EXPECT_EQ(std::string(data, static_cast<std::size_t>(length)), std::string(static_cast<std::size_t>(size), static_cast<char>('a' + size % 26)));
    }
    // Removing the reset entries carries only the survivors into the next round, next to 16 new
    // pickles.
    live.erase(std::remove(live.begin(), live.end(), nullptr), live.end());
  }
}

TEST(PickleTest, AKnownPayloadSizeIsWrittenWithoutGrowingTheBuffer) {
  // The sizes are all multiples of 4 and range up to 3 << 20, which is 3 MiB.
  for (std::size_t size : { std::size_t { 0 }, std::size_t { 1000 }, std::size_t { 5000 }, std::size_t { 3 << 20 } }) {
    // Asks for 8 + size bytes of payload: 4 for the length in front of the data block and 4 for
    // the trailing int.
    base::Pickle pickle(static_cast<int>(sizeof(base::Pickle::Header)), 8 + size);
    const void* buffer = pickle.data();
    std::string data(size, 'q');
    ASSERT_TRUE(pickle.WriteData(data.data(), static_cast<int>(size)));
    ASSERT_TRUE(pickle.WriteInt(7));
    // An unchanged data pointer shows the buffer was never reallocated.
    EXPECT_EQ(pickle.data(), buffer) << size;
    base::PickleIterator reader(pickle);
    const char* read = nullptr;
    int length = 0, tail = 0;
    ASSERT_TRUE(reader.ReadData(&read, &length));
    ASSERT_TRUE(reader.ReadInt(&tail));
    EXPECT_EQ(std::string(read, static_cast<std::size_t>(length)), data);
    EXPECT_EQ(tail, 7);
  }
}

TEST(PickleTest, ViewOverBytesAndDeepCopy) {
  base::Pickle pickle;
  pickle.WriteString("kept");
  std::string bytes(static_cast<const char*>(pickle.data()), pickle.size());
  base::Pickle view(bytes.data(), static_cast<int>(bytes.size()));
  // The view points straight at the caller's bytes.
  EXPECT_EQ(view.data(), bytes.data());
  base::Pickle copy(view);
  // Overwriting the source bytes after the copy shows that the copy owns its own bytes.
  bytes.assign(bytes.size(), 'z');
  base::PickleIterator reader(copy);
  std::string text;
  ASSERT_TRUE(reader.ReadString(&text));
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(view.WriteInt(1));  // a view is read-only

  base::Pickle short_view(bytes.data(), 3);
  // Three bytes are fewer than the 4-byte header, so the view has no data.
  EXPECT_EQ(short_view.data(), nullptr);
}

}  // namespace
