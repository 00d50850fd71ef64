/*
 * Covers KsByteArray: null versus empty, binary data with embedded zeros, sharing between copies
 * until one is written, and when resize keeps or reallocates its buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/KsByteArray.h"

TEST(KsByteArray, ConstructionKeepsBinaryData) {
  EXPECT_TRUE(KsByteArray().isNull());
  EXPECT_TRUE(KsByteArray(nullptr, 5).isNull());
  const KsByteArray empty("", 0);
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_FALSE(empty.isNull());

  const KsByteArray binary("\0ab", 3);  // a leading 0 byte is data, not an empty text
  ASSERT_EQ(binary.length(), 3);
  EXPECT_EQ(std::string(binary.data(), 3), std::string("\0ab", 3));
  // A 0 byte follows the three stored bytes.
  EXPECT_EQ(binary.data()[3], 0);

  EXPECT_EQ(KsByteArray("text", -1).length(), 4);
  EXPECT_TRUE(KsByteArray("\0ab", -1).isEmpty());  // without a length the text ends at its first 0
}

TEST(KsByteArray, CopiesShareUntilWritten) {
  KsByteArray a("abc", 3);
  KsByteArray b = a;
  // The const overload is used so these reads do not give b its own copy, as the writable data()
  // does next.
  EXPECT_EQ(static_cast<const KsByteArray&>(b).data(), static_cast<const KsByteArray&>(a).data());
  b.data()[0] = 'x';
  EXPECT_EQ(std::string(static_cast<const KsByteArray&>(a).data()), "abc");
  EXPECT_EQ(std::string(static_cast<const KsByteArray&>(b).data()), "xbc");
  // Once b wrote, a is the only owner of the original bytes.
  EXPECT_TRUE(a.isDetached());
  KsByteArray c = a;
  c.detach();
  EXPECT_TRUE(c.isDetached());
  EXPECT_TRUE(a.isDetached());
}

TEST(KsByteArray, ResizeGrowsAndShrinksByTheRule) {
  KsByteArray a;
  a.resize(3);
  EXPECT_EQ(a.length(), 3);
  EXPECT_EQ(a.capacity(), 3) << "a null array gets exactly n bytes";
  a.resize(100);
  EXPECT_GE(a.capacity(), 100);

  const std::string hundred(100, 'h');
  KsByteArray shrunk(hundred.data(), 100);
  ASSERT_EQ(shrunk.capacity(), 100);
  shrunk.resize(80);
  EXPECT_EQ(shrunk.capacity(), 100);
  shrunk.resize(60);
  // Worked numbers: 80 and 60 both stay at or above half of 100, so the buffer is kept.
  EXPECT_EQ(shrunk.capacity(), 100) << "not below half the capacity: only the length changes";
  EXPECT_EQ(shrunk.length(), 60);
  a = KsByteArray(hundred.data(), 100);
  a.resize(80);
  a.resize(40);
  // From length 80, 40 falls below both that length and half of 100 (50), so a smaller buffer is
  // allocated.
  EXPECT_LT(a.capacity(), 100) << "below both the length and half the capacity: reallocated";
  EXPECT_GE(a.capacity(), 40);
  EXPECT_EQ(a.length(), 40);
  EXPECT_EQ(a.data()[40], 0);
  a.resize(0);
  EXPECT_TRUE(a.isEmpty());
  EXPECT_FALSE(a.isNull());
}

TEST(KsByteArray, ResizeKeepsContentsAndLeavesSharedCopies) {
  KsByteArray a("hello", 5);
  const KsByteArray copy = a;
  // Growing a shared array moves a to its own buffer; copy keeps its five bytes.
  a.resize(500);
  EXPECT_EQ(std::string(static_cast<const KsByteArray&>(a).data(), 5), "hello");
  EXPECT_EQ(copy.length(), 5);
  EXPECT_EQ(std::string(copy.data()), "hello");
}
