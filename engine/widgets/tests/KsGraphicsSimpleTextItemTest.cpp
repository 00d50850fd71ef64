/*
 * Checks the simple text item. Setting text measures it with the item's current style, and a
 * colour change keeps the measured size while a pixel-size change measures again. setTextAndRect
 * takes the rectangle as given. A new item starts from the default style, and painting lays down
 * ink in the style's colour within the item's width.
 */
#include <gtest/gtest.h>

#include "support/PaintFixture.h"
#include "widgets/KsGraphicsSimpleTextItem.h"

namespace {

class KsGraphicsSimpleTextItemTest : public paint_testing::PaintTest {};

}  // namespace

TEST_F(KsGraphicsSimpleTextItemTest, TakesTheNaturalSizeOfItsTextInItsStyle) {
  KsGraphicsSimpleTextItem item;
  item.setText(KsString(u"卸载已完成！"));
  // The item's rect is exactly the style's natural rect for the same string.
  EXPECT_EQ(item.rect(), item.textStyle().naturalRect(KsString(u"卸载已完成！")));
  EXPECT_GT(item.width(), 0);

  const KsSizeF before = item.size();
  item.setColor(KsColor(255, 0, 0));
  EXPECT_EQ(item.size(), before) << "a colour does not remeasure";
  EXPECT_EQ(item.textStyle().color(), KsColor(255, 0, 0));
  item.setPixelSize(28);
  // Going to 28 pixels must grow both sides by more than half, which shows the text was measured
  // again and not left at the old size.
  EXPECT_GT(item.height(), before.height * 1.5);
  EXPECT_GT(item.width(), before.width * 1.5);
  EXPECT_EQ(item.textStyle().color(), KsColor(255, 0, 0)) << "the rest of the style stays";
}

TEST_F(KsGraphicsSimpleTextItemTest, TakesAGivenRectangleWithoutMeasuring) {
  KsGraphicsSimpleTextItem item;
  // The given 300 x 40 rect is kept even though the text has two lines.
  item.setTextAndRect(KsString(u"a line\nand another"), KsRectF(0, 0, 300, 40));
  EXPECT_EQ(item.rect(), KsRectF(0, 0, 300, 40));
  EXPECT_EQ(item.text(), KsString(u"a line\nand another"));
}

TEST_F(KsGraphicsSimpleTextItemTest, StartsFromTheDefaultStyleAndPaintsItsTextInItsColour) {
  KsTextStyle style;
  style.setColor(KsColor(0, 0, 255));
  style.setPixelSize(20);
  KsGraphicsSimpleTextItem item;
  EXPECT_EQ(item.textStyle().pixelSize(), KsTextStyle::defaultStyle().pixelSize());
  item.setTextStyle(style);
  item.setText(KsString(u"OK"));
  paint_testing::Buffer drawn(60, 40);
  item.paint(&drawn.painter());
  const QImage image = drawn.image();
  const QRect ink = paint_testing::InkBounds(image);
  ASSERT_FALSE(ink.isNull());
  // One pixel of overhang past the width is allowed for antialiased edges.
  EXPECT_LE(ink.right(), item.width() + 1);
  bool blue = false;
  // Both loops stop at the first strongly blue pixel; the loose thresholds allow for blended glyph
  // edges.
  for (int x = ink.left(); x <= ink.right() && !blue; ++x) {
    for (int y = ink.top(); y <= ink.bottom() && !blue; ++y) {
      const QRgb pixel = image.pixel(x, y);
      blue = qBlue(pixel) > 200 && qRed(pixel) < 30 && qGreen(pixel) < 30;
    }
  }
  EXPECT_TRUE(blue);
}
