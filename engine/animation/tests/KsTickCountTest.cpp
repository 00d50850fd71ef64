/*
 * Tests tickCount64 with sources set through ksSetTickSource: one whose 64-bit finder returns
 * null, forcing the 32-bit fallback, one with a 64-bit count, and with no source set, the system
 * default.
 */
#include <gtest/gtest.h>

#include "animation/KsTickCount.h"
#include "kernel/Time.h"

namespace {

DWORD g_tick32 = 0;
DWORD FakeTickCount() { return g_tick32; }
KsTickSource::TickCount64 NoTickCount64() { return nullptr; }
const KsTickSource kThirtyTwoBitOnly {&NoTickCount64, &FakeTickCount};

ULONGLONG FakeTickCount64() { return 0x123456789ULL; }
KsTickSource::TickCount64 FindFakeTickCount64() { return &FakeTickCount64; }
const KsTickSource kSixtyFourBit {&FindFakeTickCount64, &FakeTickCount};

class KsTickCountTest : public testing::Test {
 protected:
  void TearDown() override { ksSetTickSource(nullptr); }
};

}  // namespace

// The fallback remembers the last 32-bit value: 0x10 after 0xFFFFFF00 is smaller, so one wrap is
// counted; 0x20 after 0x10 is not; 0x5 after 0x20 counts a second wrap.
TEST_F(KsTickCountTest, ThirtyTwoBitFallbackAddsTwoToTheThirtySecondAtEachWrap) {
  ksSetTickSource(&kThirtyTwoBitOnly);
  g_tick32 = 0xFFFFFF00u;
  EXPECT_EQ(tickCount64(), 0xFFFFFF00LL);
  g_tick32 = 0x10;
  EXPECT_EQ(tickCount64(), 0x100000010LL);
  g_tick32 = 0x20;
  EXPECT_EQ(tickCount64(), 0x100000020LL) << "a rising value does not wrap again";
  g_tick32 = 0x5;
  EXPECT_EQ(tickCount64(), 0x200000005LL);
}

TEST_F(KsTickCountTest, SixtyFourBitCountIsUsedWhenTheSystemHasIt) {
  ksSetTickSource(&kSixtyFourBit);
  g_tick32 = 7;
  EXPECT_EQ(tickCount64(), 0x123456789LL);
}

TEST_F(KsTickCountTest, SystemSourceFollowsTheMonotonicClock) {
  const std::int64_t before = static_cast<std::int64_t>(GetTickCount64());
  const std::int64_t now = tickCount64();
  EXPECT_GE(now, before);
  EXPECT_LE(now - before, 1000);
}
