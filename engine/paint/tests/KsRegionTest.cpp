/*
 * Tests KsRegion as a clip for a painter: its reach beyond the given rectangle, rounded corners,
 * and clones that own their own GDI+ region. Each case sets the region as the clip, fills the
 * whole buffer and checks the ink.
 */
#include <gtest/gtest.h>

#include <memory>

#include "paint/KsRegion.h"
#include "support/PaintFixture.h"

using paint_testing::Buffer;
using paint_testing::InkBounds;

namespace {

class KsRegionTest : public paint_testing::PaintTest {};

TEST_F(KsRegionTest, ReachesTwoPixelsPastTheInclusiveRectangle) {
  const KsRegion region(KsRect::fromEdges(2, 3, 11, 8), 0, 0);
  ASSERT_NE(region.gpRegion(), nullptr);
  Buffer buffer(30, 30);
  buffer.painter().setClipRegion(region, 0);
  buffer.painter().fillRect(KsRectF(0, 0, 30, 30), KsColor(255, 0, 0));
  // With edges 2..11 across and 3..8 down, the ink spans columns 2..12 and rows 3..9.
  EXPECT_EQ(InkBounds(buffer.image()), QRect(2, 3, 11, 7));
}

TEST_F(KsRegionTest, RoundedCornersAreLeftOut) {
  const KsRegion region(KsRect(0, 0, 20, 20), 8, 8);
  Buffer buffer(30, 30);
  buffer.painter().setClipRegion(region, 0);
  buffer.painter().fillRect(KsRectF(0, 0, 30, 30), KsColor(255, 0, 0));
  // Corner rounding of 8 leaves out the extreme corner pixels, while an edge midpoint and the
  // centre are filled.
  EXPECT_EQ(buffer.pixel(0, 0), 0u);
  EXPECT_EQ(buffer.pixel(20, 20), 0u);
  EXPECT_EQ(buffer.pixel(10, 0), 0xFFFF0000u);
  EXPECT_EQ(buffer.pixel(10, 10), 0xFFFF0000u);
}

TEST_F(KsRegionTest, CloneOutlivesTheOriginal) {
  auto original = std::make_unique<KsRegion>(KsRect(0, 0, 4, 4), 0, 0);
  std::unique_ptr<KsRegion> copy(original->clone());
  ASSERT_NE(copy->gpRegion(), nullptr);
  // The clone holds a separate GDI+ region, so deleting the original leaves it usable. Its 4x4
  // rectangle inks 5x5.
  EXPECT_NE(copy->gpRegion(), original->gpRegion());
  original.reset();
  Buffer buffer(10, 10);
  buffer.painter().setClipRegion(*copy, 0);
  buffer.painter().fillRect(KsRectF(0, 0, 10, 10), KsColor(0, 0, 255));
  EXPECT_EQ(InkBounds(buffer.image()), QRect(0, 0, 5, 5));
}

}  // namespace
