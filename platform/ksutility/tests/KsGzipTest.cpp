/*
 * Tests for UnZipGzip. It must inflate one or more complete gzip members into out within an
 * inclusive byte bound. On truncated, damaged, trailing, non-gzip, empty or oversized input it
 * must return false and leave out empty. All inputs are made at test time by GzipOf and
 * GzipOfZeros.
 */
#include "ksutility/KsGzip.h"
#include "support/GzipData.h"

#include <gtest/gtest.h>

namespace {

using KsUtility::zip::UnZipGzip;
using ks_test_bombs::GzipOf;
using ks_test_bombs::GzipOfZeros;

constexpr qint64 kLimit = 1024 * 1024;

TEST(KsGzipTest, InflatesWholeMembersAndRefusesEverythingElse) {
  const QByteArray text("hello, gzip");
  const QByteArray good = GzipOf(text);
  struct Case {
    const char* what;
    QByteArray input;
    bool ok;
    QByteArray expected;
  };
  // The fixed gzip header is 10 bytes. So "only the header" keeps just that header, and "a damaged
  // body" overwrites deflate data starting at byte 12.
  const Case cases[] = {
      {"one member", good, true, text},
      {"two members in a row", good + GzipOf("!"), true, text + "!"},
      {"an empty member", GzipOf(QByteArray()), true, QByteArray()},
      {"truncated", good.left(good.size() - 3), false, {}},
      {"only the header", good.left(10), false, {}},
      {"a damaged body", QByteArray(good).replace(12, 4, "\xff\xff\xff\xff"), false, {}},
      {"trailing bytes", good + "junk", false, {}},
      {"not gzip", QByteArray("plain text"), false, {}},
      {"nothing", QByteArray(), false, {}},
  };
  for (const Case& c : cases) {
    // out starts non-empty. This proves that UnZipGzip replaces out on success rather than
    // appending, and clears it on failure.
    QByteArray out("left over");
    EXPECT_EQ(UnZipGzip(c.input, out, kLimit), c.ok) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

TEST(KsGzipTest, TheBoundIsInclusive) {
  const QByteArray bytes(1000, 'x');
  QByteArray out;
  EXPECT_TRUE(UnZipGzip(GzipOf(bytes), out, 1000));
  EXPECT_EQ(out, bytes);
  // The bound is the largest size allowed: 1000 bytes inflate within a bound of 1000 but not
  // within 999.
  EXPECT_FALSE(UnZipGzip(GzipOf(bytes), out, 999));
  EXPECT_TRUE(out.isEmpty());
}

TEST(KsGzipTest, ABombPastTheBoundIsRefused) {
  const QByteArray bomb = GzipOfZeros(64 * kLimit);
  // Checks that the input really is small: 64 MiB of zeros must pack into under 256 KiB.
  ASSERT_LT(bomb.size(), 256 * 1024);
  QByteArray out;
  EXPECT_FALSE(UnZipGzip(bomb, out, kLimit));
  EXPECT_TRUE(out.isEmpty());
  EXPECT_TRUE(UnZipGzip(bomb, out, 64 * kLimit));
  EXPECT_EQ(out.size(), 64 * kLimit);
  EXPECT_EQ(out.count('\0'), out.size());
}

}  // namespace
