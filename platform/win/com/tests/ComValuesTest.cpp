/*
 * Checks the error codes against Windows' numeric values, GUID equality and text form, and
 * ComRefCount's counting when several threads increment and decrement it at once.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "com/ComErrors.h"
#include "com/ComRefCount.h"
#include "com/Guid.h"
#include "com/Unknown.h"
#include "kernel/TextConversion.h"

namespace {

TEST(ComErrors, HaveWindowsValues) {
  struct Case {
    HRESULT value;
    std::uint32_t expected;
  };
  const Case cases[] = {
    {S_OK, 0x00000000},
    {S_FALSE, 0x00000001},
    {E_NOTIMPL, 0x80004001},
    {E_NOINTERFACE, 0x80004002},
    {E_POINTER, 0x80004003},
    {E_FAIL, 0x80004005},
    {E_INVALIDARG, 0x80070057},
    {DISP_E_MEMBERNOTFOUND, 0x80020003},
    {DISP_E_TYPEMISMATCH, 0x80020005},
    {DISP_E_UNKNOWNNAME, 0x80020006},
    {DISP_E_EXCEPTION, 0x80020009},
    {RPC_E_WRONG_THREAD, 0x8001010E},
    {CONNECT_E_NOCONNECTION, 0x80040200},
    {CONNECT_E_CANNOTCONNECT, 0x80040202},
    {HRESULT_FROM_WIN32(ERROR_TIMEOUT), 0x800705B4},
    {HRESULT_FROM_WIN32(ERROR_SUCCESS), 0x00000000},
  };
  // The expected value is printed in hex when a case fails.
  for (const Case& c : cases) EXPECT_EQ(static_cast<std::uint32_t>(c.value), c.expected) << std::hex << c.expected;
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  // FAILED tests the sign bit, which HRESULT_FROM_WIN32 sets for a nonzero error code.
  EXPECT_TRUE(FAILED(HRESULT_FROM_WIN32(ERROR_TIMEOUT)));
}

TEST(Guid, EqualityComparesEveryByte) {
  GUID a {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  GUID b = a;
  EXPECT_TRUE(IsEqualGUID(a, b));
  EXPECT_TRUE(a == b);
  // Changing only the last byte shows that equality looks at the whole GUID.
  b.Data4[7] = 9;
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
  EXPECT_FALSE(IID_IUnknown == IID_NULL);

  WCHAR text[39];
  // The text is 38 characters plus a terminator, and the returned count includes the terminator.
  ASSERT_EQ(StringFromGUID2(IID_IUnknown, text, 39), 39);
  EXPECT_EQ(winport::Utf16ToUtf8(text), "{00000000-0000-0000-C000-000000000046}");
}

TEST(ComRefCount, CountsExactlyUnderContentionAndReachesZeroOnce) {
  winport::ComRefCount count;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) count.increment();
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The count starts at 1, so 4 threads times 20000 increments give 80001.
  EXPECT_EQ(count.value(), 1u + kThreads * kRounds);

  std::vector<int> zeros(kThreads, 0);
  threads.clear();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // 80000 decrements from 80001 stop at 1, so no thread should ever see 0.
        if (count.decrement() == 0) ++zeros[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(count.value(), 1u);
  // The one remaining decrement reaches 0 exactly once.
  EXPECT_EQ(count.decrement(), 0u);
  int total = 0;
  for (int z : zeros) total += z;
  EXPECT_EQ(total, 0);
}

}  // namespace
