/*
 * Tests KsTextStyle defaults and measurement. naturalRect measures unwrapped text plus padding.
 * boundingRect wraps at a width and rounds to whole pixels. A family that cannot be found measures
 * as an empty rectangle at the origin.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "paint/KsTextStyle.h"
#include "support/PaintFixture.h"

namespace {

class KsTextStyleTest : public paint_testing::PaintTest {};

const char16_t kChinese[] = u"卸载程序正在删除文件";

TEST_F(KsTextStyleTest, DefaultIsSimSunFourteenPixelsOpaqueBlack) {
  const KsTextStyle style;
  EXPECT_EQ(style.family(), KsString(u"SimSun"));
  EXPECT_EQ(style.pixelSize(), 14.0);
  EXPECT_EQ(style.style(), 0);
  EXPECT_EQ(style.color(), KsColor(0, 0, 0, 255));
}

TEST_F(KsTextStyleTest, DefaultPixelSizeReachesStylesMadeAfterwards) {
  const KsTextStyle before;
  // The default size is process-wide and read when a style is constructed. It is set back to 14 so
  // later tests see the usual default, and a style made earlier keeps its size.
  KsTextStyle::setDefaultPixelSize(12);
  const KsTextStyle after;
  KsTextStyle::setDefaultPixelSize(14);
  EXPECT_EQ(before.pixelSize(), 14.0);
  EXPECT_EQ(after.pixelSize(), 12.0);
  EXPECT_EQ(after.family(), KsString(u"SimSun"));
}

TEST_F(KsTextStyleTest, NaturalRectIsTheUnwrappedTextWithItsPadding) {
  const KsTextStyle style;
  const KsRectF natural = style.naturalRect(kChinese);
  EXPECT_EQ(natural.x, 0);
  EXPECT_EQ(natural.y, 0);
  // Ten characters of 14 pixels, and 14/6 pixels of padding on either side.
  EXPECT_NEAR(natural.width, 10 * 14 + 14 / 3.0, 10);
  EXPECT_GE(natural.height, 14);
  EXPECT_LT(natural.height, 30);
  // Trailing spaces add width rather than being trimmed.
  EXPECT_GT(style.naturalRect(u"ab  ").width, style.naturalRect(u"ab").width) << "trailing blanks count";
}

TEST_F(KsTextStyleTest, UnknownFamilyMeasuresNothing) {
  KsTextStyle style;
  style.setFamily(u"No Such Family 7");
  EXPECT_EQ(style.naturalRect(kChinese), KsRectF(0, 0, 0, 0));
  EXPECT_EQ(style.boundingRect(kChinese, 100), KsRectF(0, 0, 0, 0));
}

TEST_F(KsTextStyleTest, BoundingRectWrapsAtTheWidthInWholePixels) {
  const KsTextStyle style;
  const KsRectF empty = style.boundingRect(u"", 100);
  EXPECT_EQ(empty.x, 0);
  EXPECT_EQ(empty.y, 0);
  const KsRectF wide = style.boundingRect(kChinese, 1000);
  const KsRectF narrow = style.boundingRect(kChinese, 60);
  // Without wrapping, the bounding width is the natural width rounded up.
  EXPECT_EQ(wide.width, std::ceil(style.naturalRect(kChinese).width));
  EXPECT_EQ(wide.height, style.naturalRect(kChinese).height);
  // At 60 pixels only a few of the 14-pixel characters fit on each line, so the ten characters
  // need more than two lines.
  EXPECT_GT(narrow.height, 2 * wide.height);
  EXPECT_LE(narrow.width, 60);
  // Every bounding width, even for empty text, is a whole number of pixels.
  for (const KsRectF& rect : {empty, wide, narrow}) EXPECT_EQ(rect.width, std::floor(rect.width));
}

}  // namespace
