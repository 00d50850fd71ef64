#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/KsVariant.h"

TEST(KsVariant, DefaultAndClearedVariantsAreNullAndInvalid) {
  const KsVariant empty;
  EXPECT_TRUE(empty.isNull());
  EXPECT_EQ(empty.type(), KsVariant::Invalid);
  KsVariant value(KsString("text"));
  EXPECT_FALSE(value.isNull());
  value.clear();
  EXPECT_TRUE(value.isNull());
  EXPECT_EQ(value.type(), KsVariant::Invalid);
  EXPECT_TRUE(value.toString().isNull());
}

TEST(KsVariant, ConvertingDoubleReadsEveryNumberButTheExactGetterOnlyDoubles) {
  const KsVariant number(42);
  bool ok = false;
  EXPECT_EQ(number.toDouble(&ok), 42.0);
  EXPECT_TRUE(ok);
  EXPECT_EQ(number.exactDouble(&ok), 0.0);
  EXPECT_FALSE(ok);
}

struct DoubleCase {
  const char* name;
  KsVariant value;
  double expected;
  bool ok;
};

TEST(KsVariant, ToDoubleConvertsEachNumericType) {
  // Unsigned types stay non-negative, so 1ULL << 63 reads as about 9.22e18 rather than a negative
  // value, and non-numeric types give 0.0 with ok false.
  const DoubleCase cases[] = {
      {"signed char sign-extends", KsVariant(static_cast<signed char>(-3)), -3.0, true},
      {"unsigned char", KsVariant(static_cast<unsigned char>(250)), 250.0, true},
      {"bool", KsVariant(true), 1.0, true},
      {"unsigned int", KsVariant(4000000000u), 4000000000.0, true},
      {"double unchanged", KsVariant(2.25), 2.25, true},
      {"float", KsVariant(1.5F), 1.5, true},
      {"64-bit", KsVariant(-5000000000LL), -5000000000.0, true},
      {"unsigned 64-bit 2^63 stays positive", KsVariant(1ULL << 63), 9.223372036854775808e18, true},
      {"rectangle", KsVariant(KsRect(0, 0, 1, 1)), 0.0, false},
      {"invalid", KsVariant(), 0.0, false},
  };
  for (const DoubleCase& c : cases) {
    // ok starts as the opposite of the expected value, so the check fails if the conversion never
    // writes it.
    bool ok = !c.ok;
    EXPECT_EQ(c.value.toDouble(&ok), c.expected) << c.name;
    EXPECT_EQ(ok, c.ok) << c.name;
  }
}

struct IntCase {
  const char* name;
  KsVariant value;
  int expected;
  bool ok;
};

TEST(KsVariant, ToIntTruncatesSaturatesAndKeepsLowBits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Doubles and floats truncate toward zero, NaN gives 0 and values beyond int saturate at its
  // limits; integer types keep their low 32 bits instead, so 0xFFFFFFFFu reads as -1 and
  // 0x100000005 as 5.
  const IntCase cases[] = {
      {"2.9 truncates", KsVariant(2.9), 2, true},
      {"-2.9 truncates toward zero", KsVariant(-2.9), -2, true},
      {"float", KsVariant(-7.75F), -7, true},
      {"NaN is 0", KsVariant(nan), 0, true},
      {"huge double saturates", KsVariant(1e300), std::numeric_limits<int>::max(), true},
      {"huge negative saturates", KsVariant(-1e300), std::numeric_limits<int>::min(), true},
      {"infinite float saturates", KsVariant(std::numeric_limits<float>::infinity()), std::numeric_limits<int>::max(), true},
      {"signed char", KsVariant(static_cast<signed char>(-1)), -1, true},
      {"unsigned char zero-extends", KsVariant(static_cast<unsigned char>(255)), 255, true},
      {"unsigned int keeps its bits", KsVariant(0xFFFFFFFFu), -1, true},
      {"64-bit keeps its low 32 bits", KsVariant(0x100000005LL), 5, true},
      {"unsigned 64-bit low bits", KsVariant(0xFFFFFFFF00000007ULL), 7, true},
      {"string is not a number", KsVariant(KsString("12")), 0, false},
  };
  for (const IntCase& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(c.value.toInt(&ok), c.expected) << c.name;
    EXPECT_EQ(ok, c.ok) << c.name;
  }
}

TEST(KsVariant, ExactGettersGiveTheTypesZeroForOtherTypes) {
  const KsVariant number(1);
  bool ok = true;
  EXPECT_EQ(number.toRect(&ok), KsRect());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(number.toRect().isNull()) << "the null rectangle 0, 0, -1, -1";
  EXPECT_EQ(number.toRectF(), KsRectF());
  EXPECT_EQ(number.toPoint(), KsPoint());
  EXPECT_EQ(number.toSizeF(), KsSizeF());
  EXPECT_EQ(number.toPointer(), nullptr);
  EXPECT_FALSE(number.toBool());
  // exactInt does not convert either: 1.0 stored as a double gives 0 and ok false.
  EXPECT_EQ(KsVariant(1.0).exactInt(&ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(KsVariant(KsSize(3, 4)).toSize(&ok), KsSize(3, 4));
  EXPECT_TRUE(ok);
}

TEST(KsVariant, CopiesOwnTheirHeapValues) {
  KsVariant original(KsRectF(1, 2, 3, 4));
  KsVariant copy(original);
  // Overwriting the original must not reach the copy's rectangle, so each variant holds its own
  // KsRectF.
  original = KsVariant(KsRectF(9, 9, 9, 9));
  EXPECT_EQ(copy.toRectF(), KsRectF(1, 2, 3, 4));
  EXPECT_EQ(original.toRectF(), KsRectF(9, 9, 9, 9));
  copy = copy;
  EXPECT_EQ(copy.toRectF(), KsRectF(1, 2, 3, 4)) << "self-assignment keeps the value";
}

TEST(KsVariant, AssigningOverAStringReleasesItAndStringsShareOnCopy) {
  const KsString text("shared");
  KsVariant holder(text);
  EXPECT_FALSE(text.isDetached()) << "the variant shares the string";
  holder = KsVariant(KsRect(0, 0, 640, 480));
  EXPECT_TRUE(text.isDetached()) << "the old string was released";
  EXPECT_EQ(holder.type(), KsVariant::Rect);
  // A rectangle at 0 with width 640 reports right as 639, one less than left plus width.
  EXPECT_EQ(holder.toRect().right, 639);
}
