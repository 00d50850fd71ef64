/*
 * Checks EasingCurve against fixed numbers: each case builds a curve of one type and compares
 * valueForProgress with the expected result, and two more tests check that switching to Custom and
 * copying keep each curve's own function.
 */
#include <gtest/gtest.h>

#include <vector>

#include "animation/EasingCurve.h"

// InOutQuad at 0.25 gives 0.125 and mirrors to 0.875 at 0.75; OutInQuad at 0.25 gives 0.375. Types
// 29, 34, 40 and 17 are expected to return the progress unchanged, and InQuad clamps -2 to 0 and 3
// to 1.
TEST(EasingCurveTest, EachTypeReshapesTheProgressAsItsTableSays) {
  struct Case {
    int type;
    double progress;
    double expected;
  };
  const std::vector<Case> cases = {
      {EasingCurve::Linear, 0.3, 0.3},       {EasingCurve::InQuad, 0.5, 0.25},
      {EasingCurve::OutQuad, 0.5, 0.75},     {EasingCurve::InOutQuad, 0.25, 0.125},
      {EasingCurve::InOutQuad, 0.75, 0.875}, {EasingCurve::InOutQuad, 0.5, 0.5},
      {EasingCurve::OutInQuad, 0.25, 0.375}, {EasingCurve::OutInQuad, 0.75, 0.625},
      {29, 0.3, 0.3},                        {34, 0.3, 0.3},
      {40, 0.8, 0.8},                        {17, 0.6, 0.6},
      {EasingCurve::InQuad, -2.0, 0.0},      {EasingCurve::InQuad, 3.0, 1.0},
  };
  for (const Case& each : cases) {
    const EasingCurve curve(each.type);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(each.progress), each.expected)
        << "type " << each.type << " at " << each.progress;
  }
}

TEST(EasingCurveTest, ACustomCurveKeepsTheFunctionItHad) {
  EasingCurve curve(EasingCurve::InQuad);
  curve.setType(EasingCurve::Custom);
  EXPECT_EQ(curve.type(), EasingCurve::Custom);
  EXPECT_DOUBLE_EQ(curve.valueForProgress(0.5), 0.25);
}

TEST(EasingCurveTest, CopiesAreIndependent) {
  EasingCurve original(EasingCurve::InOutQuad);
  EasingCurve copy(original);
  original.setType(EasingCurve::InBack);
  EXPECT_EQ(copy.type(), EasingCurve::InOutQuad);
  EXPECT_DOUBLE_EQ(copy.valueForProgress(0.25), 0.125);
  copy = original;
  EXPECT_EQ(copy.type(), EasingCurve::InBack);
  EXPECT_DOUBLE_EQ(copy.valueForProgress(0.25), 0.25);
}
