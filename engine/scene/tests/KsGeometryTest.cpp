/*
 * Checks integer and floating-point geometry. ksRound rounds halves upward and clamps, and KsRect
 * stores inclusive edges, so right is left plus width minus one. KsRectF includes its edges in
 * contains, yet rectangles that only touch do not intersect. Both types normalise negative sizes
 * in contains and union, and the cases also cover conversion to integer rectangles and fuzzy
 * comparison with an absolute test near zero and a relative one elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/KsGeometry.h"

namespace {

// Reads the stored edges directly, so the inclusive convention shows: a 640-wide rectangle at 0
// has right 639.
void ExpectEdges(const KsRect& rect, int left, int top, int right, int bottom) {
  EXPECT_EQ(rect.left, left);
  EXPECT_EQ(rect.top, top);
  EXPECT_EQ(rect.right, right);
  EXPECT_EQ(rect.bottom, bottom);
}

// Halves go up, so -2.5 gives -2 and -0.5 gives 0, while -2.6 still gives -3. NaN becomes 0, and
// values beyond the int32 range clamp to its limits.
TEST(KsGeometry, RoundingSendsHalvesTowardPositiveInfinity) {
  const struct {
    double value;
    std::int32_t expected;
  } cases[] = {{2.5, 3}, {-2.5, -2}, {-2.6, -3}, {2.4999, 2}, {-0.5, 0}, {-1.5, -1}, {0.0, 0},
               {std::nan(""), 0}, {1e20, std::numeric_limits<std::int32_t>::max()},
               {-1e20, std::numeric_limits<std::int32_t>::min()}};
  for (const auto& c : cases) EXPECT_EQ(ksRound(c.value), c.expected) << c.value;

  KsPoint point(3, 5);
  // (3, 5) times 0.5 is (1.5, 2.5), which rounds to (2, 3).
  point *= 0.5;
  EXPECT_EQ(point, KsPoint(2, 3));
}

TEST(KsGeometry, IntegerRectanglesHaveInclusiveEdges) {
  ExpectEdges(KsRect(0, 0, 640, 480), 0, 0, 639, 479);
  // A default rectangle is both null and empty. A zero width at a real position is empty but not
  // null.
  const KsRect null;
  EXPECT_TRUE(null.isNull());
  EXPECT_TRUE(null.isEmpty());
  const KsRect zeroWidth(5, 5, 0, 10);
  EXPECT_TRUE(zeroWidth.isEmpty());
  EXPECT_FALSE(zeroWidth.isNull());
}

TEST(KsGeometry, IntegerContainsHonoursProperAndNormalises) {
  const KsRect pixel(10, 10, 1, 1);
  // Proper containment excludes the edge pixels, so a 1 by 1 rectangle does not properly contain
  // its only pixel.
  EXPECT_TRUE(pixel.contains(10, 10, false));
  EXPECT_FALSE(pixel.contains(10, 10, true));
  const KsRect backwards = KsRect::fromEdges(20, 0, 10, 5);  // right < left - 1: edges swap
  EXPECT_TRUE(backwards.contains(15, 3));
  // An empty rectangle is not contained even by a rectangle around the origin.
  EXPECT_TRUE(KsRect(0, 0, 10, 10).contains(KsRect(2, 2, 3, 3)));
  EXPECT_FALSE(KsRect(0, 0, 10, 10).contains(KsRect()));
}

TEST(KsGeometry, IntegerSetOperations) {
  const KsRect r(1, 2, 3, 4);
  // Union with an empty rectangle returns the other one unchanged.
  EXPECT_EQ(KsRect().united(r), r);
  EXPECT_EQ(r.united(KsRect()), r);
  // Edges 0..1 and 5..6 unite to 0..6.
  ExpectEdges(KsRect(0, 0, 2, 2).united(KsRect(5, 5, 2, 2)), 0, 0, 6, 6);

  // Disjoint rectangles intersect to edges 0, 0, -1, -1, which is empty. The overlap of 0..9 and
  // 5..14 is 5..9.
  ExpectEdges(KsRect(0, 0, 10, 10).intersected(KsRect(20, 20, 5, 5)), 0, 0, -1, -1);
  EXPECT_FALSE(KsRect(0, 0, 10, 10).intersects(KsRect(20, 20, 5, 5)));
  ExpectEdges(KsRect(0, 0, 10, 10).intersected(KsRect(5, 5, 10, 10)), 5, 5, 9, 9);
  // Inclusive edges: rectangles sharing the pixel column 9 overlap in it.
  EXPECT_TRUE(KsRect(0, 0, 10, 10).intersects(KsRect(9, 0, 5, 5)));
  EXPECT_FALSE(KsRect(0, 0, 10, 10).intersects(KsRect(10, 0, 5, 5)));

  KsRect grown = KsRect();
  grown |= r;
  EXPECT_EQ(grown, r);
}

// Edges count as inside, so (10, 120) lies in a rectangle spanning 0..10 and 100..120.
TEST(KsGeometry, DoubleRectanglesContainTheirEdgesAndNormalise) {
  EXPECT_TRUE(KsRectF(0, 100, 10, 20).contains(KsPointF(5, 110)));
  EXPECT_TRUE(KsRectF(0, 100, 10, 20).contains(KsPointF(10, 120)));  // edges included
  // A width of -4 at x 5 normalises to 1..5, so x 2 is inside and x 6 is not.
  EXPECT_TRUE(KsRectF(5, 5, -4, 10).contains(KsPointF(2, 10)));
  EXPECT_FALSE(KsRectF(5, 5, -4, 10).contains(KsPointF(6, 10)));
  EXPECT_TRUE(KsRectF(0, 0, 10, 10).contains(KsRectF(0, 0, 10, 10)));
  EXPECT_FALSE(KsRectF(0, 0, 10, 10).contains(KsRectF()));
}

TEST(KsGeometry, DoubleSetOperations) {
  // Disjoint rectangles give the all-zero rectangle, which is null.
  const KsRectF disjoint = KsRectF(0, 0, 1, 1).intersected(KsRectF(5, 5, 1, 1));
  EXPECT_EQ(disjoint, KsRectF(0, 0, 0, 0));
  EXPECT_TRUE(disjoint.isNull());
  // Touching rectangles do not intersect.
  EXPECT_FALSE(KsRectF(0, 0, 10, 10).intersects(KsRectF(10, 0, 5, 5)));
  // X ranges 0..10 and 5..15 overlap in 5..10, and y ranges 0..10 and -5..5 overlap in 0..5.
  EXPECT_EQ(KsRectF(0, 0, 10, 10).intersected(KsRectF(5, -5, 10, 10)), KsRectF(5, 0, 5, 5));
  EXPECT_EQ(KsRectF(0, 0, 1, 1).united(KsRectF(5, 5, 1, 1)), KsRectF(0, 0, 6, 6));
  EXPECT_EQ(KsRectF().united(KsRectF(2, 3, 4, 5)), KsRectF(2, 3, 4, 5));
  // (10, 10, -5, -5) normalises to 5..10, and uniting it with 0..1 gives 0..10.
  EXPECT_EQ(KsRectF(10, 10, -5, -5).united(KsRectF(0, 0, 1, 1)), KsRectF(0, 0, 10, 10));
  EXPECT_EQ(KsRectF(1, 2, 3, 4).translated(KsPointF(1, -2)), KsRectF(2, 0, 3, 4));
}

TEST(KsGeometry, DoubleToIntegerRectangles) {
  // toAlignedRect floors the start and ceils the end: 0.2..1.2 gives 0..2, and 0.7..1.7 gives
  // 0..2, so width and height are both 2.
  ExpectEdges(KsRectF(0.2, 0.7, 1.0, 1.0).toAlignedRect(), 0, 0, 1, 1);  // width 2, height 2
  // toRect rounds each field separately: -0.5 to 0, 1.5 to 2, 2.5 to 3, 2.0 to 2.
  ExpectEdges(KsRectF(-0.5, 1.5, 2.5, 2.0).toRect(), 0, 2, 2, 3);        // x 0, y 2, w 3, h 2
  // A width of 1e-13 is small enough to count as zero, so the rectangle is null.
  EXPECT_TRUE(KsRectF(0, 0, 1e-13, 0).isNull());
  EXPECT_TRUE(KsRectF(0, 0, 0, 5).isEmpty());
  EXPECT_FALSE(KsRectF(0, 0, 0, 5).isValid());
}

TEST(KsGeometry, FuzzyComparisons) {
  // The zero threshold lies between 1e-13 and 1e-11.
  EXPECT_TRUE(ksFuzzyIsNull(1e-13));
  EXPECT_FALSE(ksFuzzyIsNull(1e-11));
  EXPECT_TRUE(ksFuzzyCompare(1.0, 1.0 + 1e-13));
  EXPECT_FALSE(ksFuzzyCompare(1.0, 1.0 + 1e-11));
  EXPECT_FALSE(ksFuzzyCompare(0.0, 1e-300));  // relative: nothing but 0 equals 0
  // Point equality uses the same fuzzy comparison on each coordinate.
  EXPECT_EQ(KsPointF(1, 2), KsPointF(1 + 1e-13, 2));
}

}  // namespace
