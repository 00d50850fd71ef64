/*
 * Tests for support utilities: a LazyInstance that is built once under concurrent first use,
 * per-thread values in ThreadLocalPointer, the range of RandInt, strict decimal parsing in
 * StringToInt together with StringPrintf, and LogCapture recording messages with their severity.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vpbase/LazyInstance.h"
#include "vpbase/LogCapture.h"
#include "vpbase/Logging.h"
#include "vpbase/RandUtil.h"
#include "vpbase/StringUtil.h"
#include "vpbase/ThreadLocal.h"

namespace {

std::atomic<int> g_constructions { 0 };

struct Expensive {
  Expensive() {
    ++g_constructions;
    // The sleep widens the window in which the other threads ask, so a second construction would
    // be seen.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int value = 42;
};

base::LazyInstance<Expensive> g_lazy;

TEST(LazyInstanceTest, BuiltOnceWhenManyThreadsAskAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> sum { 0 };
  for (int i = 0; i < 8; ++i) threads.emplace_back([&sum] { sum += g_lazy.Get().value; });
  for (auto& thread : threads) thread.join();
  // Eight threads asked at once, yet the constructor ran only once.
  EXPECT_EQ(g_constructions.load(), 1);
  EXPECT_EQ(sum.load(), 8 * 42);
}

TEST(ThreadLocalTest, EachThreadSeesItsOwnValue) {
  base::ThreadLocalPointer<int> slot;
  int mine = 1, theirs = 2;
  slot.Set(&mine);
  int* seen_before = &theirs;
  int* seen_after = nullptr;
  std::thread other([&] {
    seen_before = slot.Get();
    slot.Set(&theirs);
    seen_after = slot.Get();
  });
  other.join();
  // A thread that has not called Set sees null, not the value set by the main thread.
  EXPECT_EQ(seen_before, nullptr);
  EXPECT_EQ(seen_after, &theirs);
  // The other thread's Set did not change the value seen on this thread.
  EXPECT_EQ(slot.Get(), &mine);
}

TEST(RandIntTest, StaysInRangeAndVaries) {
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    int value = base::RandInt(-3, 3);
    ASSERT_GE(value, -3);
    ASSERT_LE(value, 3);
    seen.insert(value);
  }
  // 200 draws over the 7 values from -3 to 3 are expected to hit every one.
  EXPECT_EQ(seen.size(), 7u);
  std::set<int> wide;
  for (int i = 0; i < 20; ++i) wide.insert(base::RandInt(0, 2147483647));
  // 20 draws across the full non-negative int range should nearly all differ.
  EXPECT_GT(wide.size(), 15u);
  EXPECT_EQ(base::RandInt(5, 5), 5);
}

TEST(StringUtilTest, StringToIntAcceptsOnlyDecimalsThatFit) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {
    { "0", true, 0 }, { "2147483647", true, 2147483647 }, { "-2147483648", true, -2147483647 - 1 },
    { "2147483648", false, 0 }, { "99999999999999999999", false, 0 }, { "", false, 0 }, { "-", false, 0 },
    { "12a", false, 0 }, { " 1", false, 0 }, { "+1", false, 0 },
  };
  for (const Case& c : cases) {
    int value = 0;
    // The parsed value is compared only for text that should parse; a failing case leaves its
    // value unchecked.
    EXPECT_EQ(base::StringToInt(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  EXPECT_EQ(base::StringPrintf("%d.%u.%s", -1, 2u, "x"), "-1.2.x");
}

TEST(LoggingTest, CaptureSeesMessagesWithTheirSeverity) {
  logging::LogCapture capture;
  LOG(WARNING) << "Unable to create pipe " << 5;
  LOG(ERROR) << "pipe error: " << 109;
  EXPECT_EQ(capture.Count("Unable to create pipe 5", logging::LOG_WARNING), 1);
  EXPECT_EQ(capture.Count("pipe error: 109", logging::LOG_ERROR), 1);
  // Asked with warning severity, the error message is not counted.
  EXPECT_EQ(capture.Count("pipe error", logging::LOG_WARNING), 0);
  ASSERT_EQ(capture.Entries().size(), 2u);
  // Entries keep the order in which they were logged.
  EXPECT_EQ(capture.Entries()[1].message, "pipe error: 109");
}

}  // namespace
