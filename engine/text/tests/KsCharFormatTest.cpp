/*
 * Tests the character format. It measures texts as its text style does, and keeps measurements
 * only for its current style. It draws only into a non-empty rectangle. Its point-based draws
 * round the point to whole pixels and draw into the measured size. A recording subclass captures
 * what the point-based draws pass to draw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/PaintFixture.h"
#include "text/KsCharFormat.h"

namespace {

class KsCharFormatTest : public paint_testing::PaintTest {};

// Measures like the real format and records where it is asked to draw.
class RecordingFormat : public KsCharFormat {
 public:
  void draw(KsPainter*, const KsRectF& rect, const KsString& text) const override {
    rects.push_back(rect);
    texts.push_back(text);
  }
  // Mutable because draw is const.
  mutable std::vector<KsRectF> rects;
  mutable std::vector<KsString> texts;
};

}  // namespace

TEST_F(KsCharFormatTest, MeasuresTheNaturalSizeOfTheTextInItsStyle) {
  KsCharFormat format;
  KsTextStyle style;
  style.setPixelSize(20);
  format.setTextStyle(style);
  const KsString text(u"卸载 Veyo");
  const KsRectF natural = style.naturalRect(text);
  ASSERT_GT(natural.width, 0);
  EXPECT_EQ(format.measure(text), natural.size());
  // The first three UTF-16 units, including the space, measure like that prefix as a string on its
  // own.
  EXPECT_EQ(format.measureChars(text.data(), 3), style.naturalRect(KsString(u"卸载 ")).size());
  EXPECT_EQ(format.measureChar(u'V'), style.naturalRect(KsString(u"V")).size());
  // A null buffer measures like an empty string, whatever count is given.
  EXPECT_EQ(format.measureChars(nullptr, 4), format.measure(KsString()));
}

TEST_F(KsCharFormatTest, KeepsMeasurementsOnlyForItsCurrentStyle) {
  KsCharFormat format;
  const KsString text(u"Veyo");
  const KsSizeF small = format.measure(text);
  EXPECT_EQ(format.measure(text), small);
  KsTextStyle large;
  // Twice the pixel size, so the old measurement cannot pass for the new one.
  large.setPixelSize(large.pixelSize() * 2);
  format.setTextStyle(large);
  EXPECT_EQ(format.measure(text), large.naturalRect(text).size());
  // The 1.5 margin allows for text widths that do not scale exactly with pixel size.
  EXPECT_GT(format.measure(text).width, small.width * 1.5);
  // More texts than it keeps: each still gets its own size.
  for (int i = 0; i < 1100; ++i) {
    // 1100 distinct texts, more than the format keeps, each checked against a fresh natural
    // measurement.
    const KsString numbered = KsString::number(i);
    ASSERT_EQ(format.measure(numbered), large.naturalRect(numbered).size()) << i;
  }
  // After the flood the first text is still measured in the large style.
  EXPECT_EQ(format.measure(text), large.naturalRect(text).size());
}

TEST_F(KsCharFormatTest, DrawsTextInsideANonEmptyRectangleOnly) {
  const KsCharFormat format;
  const KsString text(u"Veyo");
  const KsSizeF size = format.measure(text);
  paint_testing::Buffer drawn(100, 40);
  format.draw(&drawn.painter(), KsRectF(10, 10, size.width, size.height), text);
  const QRect ink = paint_testing::InkBounds(drawn.image());
  ASSERT_FALSE(ink.isNull());
  EXPECT_GE(ink.left(), 10);
  // All ink stays within the measured width from x 10.
  EXPECT_LE(ink.right(), 10 + size.width);

  // One rectangle has zero width and the other negative height; both must leave the buffer blank.
  for (const KsRectF& empty : {KsRectF(10, 10, 0, 20), KsRectF(10, 10, 50, -1)}) {
    paint_testing::Buffer nothing(100, 40);
    format.draw(&nothing.painter(), empty, text);
    EXPECT_TRUE(paint_testing::InkBounds(nothing.image()).isNull());
  }
}

TEST_F(KsCharFormatTest, DrawCharsDrawsIntoTheMeasuredRectangleFromThePointRoundedToWholePixels) {
  const RecordingFormat format;
  const KsString text(u"Veyo");
  // A null painter is enough, since the recording format never draws.
  format.drawChars(nullptr, KsPointF(2.5, 3.4), text.data(), 2);
  format.drawChar(nullptr, KsPointF(-1.5, 0.5), u'y');
  ASSERT_EQ(format.rects.size(), 2u);
  const KsSizeF ve = format.measure(KsString(u"Ve"));
  const KsSizeF y = format.measure(KsString(u"y"));
  // (2.5, 3.4) rounds to (3, 3) and (-1.5, 0.5) to (-1, 1). Sizes are rounded as well.
  EXPECT_EQ(format.rects[0], KsRectF(3, 3, ksRound(ve.width), ksRound(ve.height)));
  EXPECT_EQ(format.texts[0], KsString(u"Ve"));
  EXPECT_EQ(format.rects[1], KsRectF(-1, 1, ksRound(y.width), ksRound(y.height)));
  EXPECT_EQ(format.texts[1], KsString(u"y"));
}
