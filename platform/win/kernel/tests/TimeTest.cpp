/*
 * Tests GetTickCount, GetTickCount64 and Sleep against each other.
 */
#include <gtest/gtest.h>

#include "kernel/Time.h"

TEST(Time, TickCountAdvancesAcrossSleep) {
  const ULONGLONG before64 = GetTickCount64();
  const DWORD before = GetTickCount();
  Sleep(60);
  // DWORD subtraction is modulo 2^32. A count that wraps during the sleep still gives the small
  // elapsed time.
  const DWORD elapsed = GetTickCount() - before;  // unsigned difference survives the wrap
  EXPECT_GE(elapsed, 50u);
  EXPECT_LT(elapsed, 5000u);
  EXPECT_GE(GetTickCount64() - before64, 50u);
}

TEST(Time, TickCountIsTheLowHalfOfTheLongCount) {
  const ULONGLONG wide = GetTickCount64();
  const DWORD narrow = GetTickCount();
  // The 64-bit count is cut to its low 32 bits before subtracting, so the check holds across a
  // wrap. The two reads are taken one after the other, so their gap stays well under a second.
  EXPECT_LT(static_cast<DWORD>(narrow - static_cast<DWORD>(wide)), 1000u);
}

TEST(Time, SleepZeroReturnsAtOnce) {
  const ULONGLONG before = GetTickCount64();
  Sleep(0);
  EXPECT_LT(GetTickCount64() - before, 1000u);
}
