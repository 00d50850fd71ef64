/*
 * Checks the progress bar. A new bar is 120 x 22, named progressBar, with range 0 to 1 and a chunk
 * item as a child, and its background has an image for every state. The chunk's width is the
 * value's share of the inner width, with the value clamped to the range. A new size, margins or
 * image resizes the chunk. An inner width of zero, or a maximum of zero, leaves the chunk as it
 * is.
 */
#include <gtest/gtest.h>

#include "support/PaintFixture.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"
#include "widgets/KsProgressBar.h"

namespace {

class KsProgressBarTest : public paint_testing::PaintTest {};

}  // namespace

TEST_F(KsProgressBarTest, ANewBarIsEmptyAndHasItsThemeImages) {
  KsProgressBar bar;
  EXPECT_EQ(bar.objectName(), KsString(u"progressBar"));
  EXPECT_EQ(bar.size(), KsSizeF(120, 22));
  EXPECT_EQ(bar.value(), 0.0);
  EXPECT_EQ(bar.minimum(), 0.0);
  EXPECT_EQ(bar.maximum(), 1.0);
  ASSERT_NE(bar.chunkItem(), nullptr);
  EXPECT_EQ(bar.chunkItem()->objectName(), KsString(u"rect"));
  EXPECT_EQ(bar.chunkItem()->parentItem(), &bar);
  // Walks each state from Normal to Disabled as consecutive ints.
  for (int state = KsGraphicsFrameItem::Normal; state <= KsGraphicsFrameItem::Disabled; ++state) {
    ASSERT_NE(bar.background()->stateItem(state), nullptr) << state;
    EXPECT_FALSE(bar.background()->stateItem(state)->pixmap().isNull()) << state;
  }
}

TEST_F(KsProgressBarTest, TheChunkTakesItsShareOfTheInnerWidthAndTheValueIsClamped) {
  struct Case {
    double value;
    double stored;
    double chunkWidth;
  };
  // 120 wide with chunk margins 2: 116 inside.
  const Case cases[] = {{0.5, 0.5, 58}, {0.333, 0.333, 38}, {2.0, 1.0, 116}, {-1.0, 0.0, 0}, {1.0, 1.0, 116}};
  KsProgressBar bar;
  for (const Case& each : cases) {
    bar.setValue(each.value);
    EXPECT_EQ(bar.value(), each.stored) << each.value;
    EXPECT_EQ(bar.chunkItem()->width(), each.chunkWidth) << each.value;
  }
}

TEST_F(KsProgressBarTest, ANewGeometryOrNewMarginsResizeTheChunk) {
  KsProgressBar bar;
  bar.setValue(0.5);
  bar.resize(220, 22);
  // A 220-wide bar has 220 - 2 - 2 = 216 inside, and half of that is 108.
  EXPECT_EQ(bar.chunkItem()->width(), 108);
  bar.setChunkMargins(0, 0, 0, 0);
  // With no margins the whole 220 counts, so half is 110.
  EXPECT_EQ(bar.chunkItem()->width(), 110);
  bar.setChunkImage(KsString(u"ksgui:edit_normal.png"));
  // Setting a chunk image takes the chunk's margins and height from the new image.
  EXPECT_EQ(bar.chunkItem()->margins().right, 10);
  EXPECT_EQ(bar.chunkItem()->height(), 22) << "the image's height";
}

TEST_F(KsProgressBarTest, ABarNarrowerThanItsMarginsOrWithoutAMaximumLeavesTheChunkAlone) {
  KsProgressBar bar;
  bar.setValue(1.0);
  bar.chunkItem()->setWidth(7);
  // At width 4 the inner width is 4 - 2 - 2 = 0, so the chunk keeps the 7 it was given.
  bar.resize(4, 22);
  EXPECT_EQ(bar.chunkItem()->width(), 7);

  bar.resize(120, 22);
  EXPECT_EQ(bar.chunkItem()->width(), 116);
  // With minimum and maximum both 0 the range is empty, so neither setValue nor a resize touches
  // the chunk.
  bar.setMaximum(0);
  bar.chunkItem()->setWidth(7);
  bar.setValue(0);
  bar.resize(200, 22);
  EXPECT_EQ(bar.chunkItem()->width(), 7);
}
