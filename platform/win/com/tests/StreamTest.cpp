/*
 * Tests CreateStreamOnHGlobal and the IStream it returns over a GMEM_FIXED block. The tests cover
 * reads that return S_FALSE once fewer bytes remain than were asked for, seeks from each origin,
 * Stat, interface queries with reference counting, and whether the last Release frees the block.
 * BlockWith copies text without its terminator, so each stream's size is the length of its string.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/ErrorCodes.h"
#include "com/Stream.h"

namespace {

HGLOBAL BlockWith(const char* text) {
  // strlen leaves out the terminator, so the block and the stream are exactly as long as the text.
  const SIZE_T size = std::strlen(text);
  const HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
  std::memcpy(block, text, size);
  return block;
}

LARGE_INTEGER Move(LONGLONG value) { return LARGE_INTEGER {value}; }

TEST(StreamTest, ReadsTheWholeBlockThenLess) {
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(BlockWith("abcdef"), TRUE, &stream), S_OK);
  char buffer[8] = {};
  ULONG read = 0;
  EXPECT_EQ(stream->Read(buffer, 4, &read), S_OK);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  // A short read still succeeds but returns S_FALSE: of 6 bytes, 4 were read before, so 2 remain.
  EXPECT_EQ(stream->Read(buffer, 4, &read), S_FALSE);
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  // At the end, a read gives S_FALSE with nothing read.
  EXPECT_EQ(stream->Read(buffer, 4, &read), S_FALSE);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(stream->Release(), 0u);
}

TEST(StreamTest, SeeksFromEachOriginAndRefusesBeforeTheStart) {
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(BlockWith("0123456789"), TRUE, &stream), S_OK);
  ULARGE_INTEGER position {};
  EXPECT_EQ(stream->Seek(Move(0), STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 10u);
  // From position 10, a move of -3 from the current position lands at 7.
  EXPECT_EQ(stream->Seek(Move(-3), STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 7u);
  char digit = 0;
  // Read accepts a null count pointer.
  EXPECT_EQ(stream->Read(&digit, 1, nullptr), S_OK);
  EXPECT_EQ(digit, '7');
  // Seeking before byte 0 is refused, and so is an origin other than the three known ones.
  EXPECT_EQ(stream->Seek(Move(-1), STREAM_SEEK_SET, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream->Seek(Move(0), 7, &position), STG_E_INVALIDFUNCTION);
  // Seek accepts a null position pointer.
  EXPECT_EQ(stream->Seek(Move(2), STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(stream->Read(&digit, 1, nullptr), S_OK);
  EXPECT_EQ(digit, '2');
  stream->Release();
}

TEST(StreamTest, StatReportsTheSize) {
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(BlockWith("12345"), TRUE, &stream), S_OK);
  STATSTG stat {};
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  // cbSize is the block size, 5 bytes for "12345".
  EXPECT_EQ(stat.cbSize.QuadPart, 5u);
  stream->Release();
}

TEST(StreamTest, AnswersItsInterfacesWithAReference) {
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(BlockWith("x"), TRUE, &stream), S_OK);
  void* asked = nullptr;
  EXPECT_EQ(stream->QueryInterface(IID_IUnknown, &asked), S_OK);
  // IUnknown comes back as the same pointer as the stream.
  EXPECT_EQ(asked, static_cast<void*>(stream));
  EXPECT_EQ(stream->QueryInterface(IID_ISequentialStream, &asked), S_OK);
  const GUID other {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(stream->QueryInterface(other, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);
  // The two successful queries each added a reference, so the three Releases return 2, 1 and 0.
  EXPECT_EQ(stream->Release(), 2u);
  EXPECT_EQ(stream->Release(), 1u);
  EXPECT_EQ(stream->Release(), 0u);
}

TEST(StreamTest, LastReleaseFreesTheBlockOnlyWhenAsked) {
  const HGLOBAL owned = BlockWith("owned");
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(owned, TRUE, &stream), S_OK);
  stream->Release();
  // GlobalFree returns null on success and the handle itself on failure, so a failure is expected
  // here.
  EXPECT_EQ(GlobalFree(owned), owned) << "the stream freed it already";

  const HGLOBAL kept = BlockWith("kept");
  ASSERT_EQ(CreateStreamOnHGlobal(kept, FALSE, &stream), S_OK);
  stream->Release();
  // With FALSE the block survives the stream's last Release at its 4-byte size, and the test frees
  // it.
  EXPECT_EQ(GlobalSize(kept), 4u);
  EXPECT_EQ(GlobalFree(kept), nullptr);
}

TEST(StreamTest, RefusesUnknownBlocksAndNullOutput) {
  IStream* stream = reinterpret_cast<IStream*>(1);
  int local = 0;
  // A pointer that GlobalAlloc did not return is refused, and the output is set to null even on
  // failure.
  EXPECT_EQ(CreateStreamOnHGlobal(&local, TRUE, &stream), E_INVALIDARG);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), E_INVALIDARG);
  const HGLOBAL block = BlockWith("y");
  // A null output pointer is refused before the stream takes over the block.
  EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, nullptr), E_INVALIDARG);
  EXPECT_EQ(GlobalFree(block), nullptr) << "a refused stream leaves the block to its owner";
}

TEST(StreamTest, EmptyBlockGivesAnEmptyStream) {
  IStream* stream = nullptr;
  // A zero-byte block is accepted.
  ASSERT_EQ(CreateStreamOnHGlobal(GlobalAlloc(GMEM_FIXED, 0), TRUE, &stream), S_OK);
  char byte = 0;
  ULONG read = 1;
  EXPECT_EQ(stream->Read(&byte, 1, &read), S_FALSE);
  EXPECT_EQ(read, 0u);
  stream->Release();
}

}  // namespace
