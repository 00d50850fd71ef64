/*
 * Tests GlobalAlloc, GlobalSize and GlobalFree for fixed blocks: the handle is the memory itself,
 * zero-size and zeroed blocks work, moveable blocks are refused, and freed or foreign pointers are
 * rejected with ERROR_INVALID_HANDLE.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/GlobalMemory.h"

namespace {

TEST(GlobalMemoryTest, FixedBlockIsItsOwnAddressAndKnowsItsSize) {
  const HGLOBAL block = GlobalAlloc(GMEM_FIXED, 5);
  ASSERT_NE(block, nullptr);
  // A fixed block's handle is used directly as the address of its bytes.
  std::memcpy(block, "bytes", 5);
  EXPECT_EQ(GlobalSize(block), 5u);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemoryTest, ZeroInitClearsTheBlock) {
  auto* block = static_cast<unsigned char*>(GlobalAlloc(GPTR, 64));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0) << i;
  GlobalFree(block);
}

TEST(GlobalMemoryTest, EmptyBlockIsAValidBlock) {
  const HGLOBAL block = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(block, nullptr);
  SetLastError(0);
  // Size 0 must be a true result, told apart from failure by the unchanged last error.
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemoryTest, RefusesMoveableBlocks) {
  constexpr UINT kMoveable = 0x0002;
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(kMoveable, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(GlobalMemoryTest, StaleAndForeignHandlesAreRefused) {
  const HGLOBAL block = GlobalAlloc(GMEM_FIXED, 8);
  ASSERT_EQ(GlobalFree(block), nullptr);
  SetLastError(0);
  // GlobalFree returns the handle it was given when it fails.
  EXPECT_EQ(GlobalFree(block), block) << "a second free must not reach the heap";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  int local = 0;
  // A stack address never came from GlobalAlloc, so it is refused.
  EXPECT_EQ(GlobalSize(&local), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
