/*
 * Tests for KsTransform, a 3×3 plane transform whose values are m11, m12, m13, m21, m22, m23, dx,
 * dy and m33. Each test builds transforms with the Matrix helper or the class's own builders, then
 * maps sample points or rectangles through them. The results are checked against hand-worked
 * values or against mapping step by step. The kind of a transform is checked after its values are
 * set, so the tests also cover working the kind out afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paint/KsTransform.h"

namespace {

// Arguments go row by row, m11 m12 / m21 m22 / dx dy, with the third column (m13, m23, m33) last;
// the defaults leave the transform affine.
KsTransform Matrix(double m11, double m12, double m21, double m22, double dx, double dy, double m13 = 0,
                   double m23 = 0, double m33 = 1) {
  KsTransform transform;
  transform.setMatrix(m11, m12, m21, m22, dx, dy, m13, m23, m33);
  return transform;
}

// One transform of each kind, each built the way the engine builds it.
std::vector<KsTransform> OneOfEachKind() {
  // Because translate applies before the existing mapping, this maps (x, y) to ((x + 4) * 2, (y +
  // 5) * -3), so the origin lands at (8, -15).
  KsTransform scaled;
  scaled.scale(2, -3);
  scaled.translate(4, 5);
  const double angle = 0.6;
  // Every one of these is invertible, which InverseMapsBack relies on.
  return {
      KsTransform(),
      KsTransform::fromTranslate(3, -2),
      scaled,
      Matrix(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 7, 1),
      Matrix(1, 0.5, 0.25, 1, -3, 2),
      Matrix(1, 0.1, 0.2, 1.5, 3, 4, 0.001, 0.002, 1.1),
  };
}

const KsPointF kPoints[] = {{0, 0}, {1, 2}, {-5.5, 3.25}, {100, -40}};

void ExpectSamePoint(const KsPointF& a, const KsPointF& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-9) << what;
  EXPECT_NEAR(a.y, b.y, 1e-9) << what;
}

TEST(KsTransformTest, IdentityMapsEverythingToItself) {
  const KsTransform identity;
  EXPECT_EQ(identity.type(), KsTransform::TypeNone);
  EXPECT_EQ(identity.m11(), 1);
  EXPECT_EQ(identity.m33(), 1);
  ExpectSamePoint(identity.map(KsPointF(3.5, -2)), KsPointF(3.5, -2), "identity");
  EXPECT_EQ(identity.mapRect(KsRectF(1, 2, 3, 4)), KsRectF(1, 2, 3, 4));
}

TEST(KsTransformTest, SetMatrixWorksOutTheTypeOnNextUse) {
  struct Case {
    KsTransform transform;
    KsTransform::Type expected;
  };
  const double c = std::cos(0.3);
  const double s = std::sin(0.3);
  // The last case puts 1e-13 into m12 and dx, which the classification treats as zero; a lone m33
  // of 2 already counts as projective.
  const Case cases[] = {
      {Matrix(1, 0, 0, 1, 0, 0), KsTransform::TypeNone},
      {Matrix(1, 0, 0, 1, 2, 0), KsTransform::TypeTranslate},
      {Matrix(2, 0, 0, 1, 2, 0), KsTransform::TypeScale},
      {Matrix(c, s, -s, c, 0, 0), KsTransform::TypeRotate},
      {Matrix(1, 0.5, 0.5, 1, 0, 0), KsTransform::TypeShear},
      {Matrix(1, 0, 0, 1, 0, 0, 0.1, 0, 1), KsTransform::TypeProject},
      {Matrix(1, 0, 0, 1, 0, 0, 0, 0, 2), KsTransform::TypeProject},
      {Matrix(1, 1e-13, 0, 1, 1e-13, 0), KsTransform::TypeNone},  // within the tolerance
  };
  for (const Case& item : cases) EXPECT_EQ(item.transform.type(), item.expected);
}

TEST(KsTransformTest, FromTranslateAndSetTranslation) {
  EXPECT_EQ(KsTransform::fromTranslate(0, 0).type(), KsTransform::TypeNone);
  const KsTransform moved = KsTransform::fromTranslate(3, 4);
  EXPECT_EQ(moved.type(), KsTransform::TypeTranslate);
  ExpectSamePoint(moved.map(KsPointF(1, 1)), KsPointF(4, 5), "translate");

  KsTransform transform;
  transform.setTranslation(0, 0);
  EXPECT_EQ(transform.type(), KsTransform::TypeNone);
  transform.setTranslation(-2, 6);
  EXPECT_EQ(transform.type(), KsTransform::TypeTranslate);
  ExpectSamePoint(transform.map(KsPointF(0, 0)), KsPointF(-2, 6), "setTranslation");
}

TEST(KsTransformTest, TranslateAndScaleApplyBeforeTheExistingMapping) {
  for (const KsTransform& base : OneOfEachKind()) {
    KsTransform translated = base;
    translated.translate(2.5, -1);
    KsTransform scaled = base;
    scaled.scale(3, 0.5);
    KsTransform scale;
    scale.scale(3, 0.5);
    for (const KsPointF& point : kPoints) {
      // Mapping after translate must equal mapping the point shifted beforehand; the scale lines
      // check the same order, and the product line shows scale(sx, sy) equals a scale matrix
      // multiplied before base.
      ExpectSamePoint(translated.map(point), base.map(KsPointF(point.x + 2.5, point.y - 1)), "translate");
      ExpectSamePoint(scaled.map(point), base.map(KsPointF(point.x * 3, point.y * 0.5)), "scale");
      ExpectSamePoint((scale * base).map(point), scaled.map(point), "scale as a product");
    }
  }
}

TEST(KsTransformTest, NeutralTranslateAndScaleChangeNothing) {
  KsTransform transform = Matrix(2, 0, 0, 2, 1, 1);
  const KsTransform before = transform;
  transform.translate(0, 0);
  transform.scale(1, 1);
  // Multiplying by 1 and dividing by 0 are both expected to leave every value as it was.
  transform *= 1.0;
  transform /= 0.0;
  for (const KsPointF& point : kPoints) ExpectSamePoint(transform.map(point), before.map(point), "unchanged");
}

TEST(KsTransformTest, ProductMapsThroughThisThenTheOther) {
  const std::vector<KsTransform> kinds = OneOfEachKind();
  for (const KsTransform& first : kinds) {
    for (const KsTransform& second : kinds) {
      const KsTransform product = first * second;
      for (const KsPointF& point : kPoints) {
        const KsPointF through = second.map(first.map(point));
        const KsPointF direct = product.map(point);
        // The tolerance grows with the expected value: 1e-6 at zero, about 1e-4 for a result near
        // 100.
        EXPECT_NEAR(direct.x, through.x, 1e-6 * (1 + std::fabs(through.x)));
        EXPECT_NEAR(direct.y, through.y, 1e-6 * (1 + std::fabs(through.y)));
      }
    }
  }
}

TEST(KsTransformTest, ProductTakesTheMoreGeneralKind) {
  KsTransform doubled;
  doubled.scale(2, 2);
  const KsTransform moved = KsTransform::fromTranslate(1, 2);
  EXPECT_EQ((moved * moved).type(), KsTransform::TypeTranslate);
  EXPECT_EQ((moved * doubled).type(), KsTransform::TypeScale);
  EXPECT_EQ((doubled * moved).type(), KsTransform::TypeScale);
  const KsTransform turn = Matrix(0, 1, -1, 0, 0, 0);
  // (0, 1, -1, 0) squared is (-1, 0, 0, -1), which has no off-diagonal terms and so classifies as
  // a scale.
  EXPECT_EQ((turn * turn).type(), KsTransform::TypeScale) << "a half turn is a mirror in both axes";
  EXPECT_EQ((turn * doubled).type(), KsTransform::TypeRotate);
  const KsTransform tilt = Matrix(std::cos(0.5), std::sin(0.5), -std::sin(0.5), std::cos(0.5), 0, 0);
  // Scaling y by 3 and then turning gives axes of unequal length, which neither a rotation nor a
  // scale produces.
  EXPECT_EQ((Matrix(1, 0, 0, 3, 0, 0) * tilt).type(), KsTransform::TypeShear) << "axes no longer perpendicular";
  const KsTransform identityFirst = KsTransform() * turn;
  // Multiplying by the identity first must copy the other values exactly, not just approximately.
  EXPECT_EQ(identityFirst.m12(), 1);
  EXPECT_EQ(identityFirst.m21(), -1);
}

TEST(KsTransformTest, ScalarFactorScalesAllNineValues) {
  // Doubling turns m12 from 2 to 4, dy from 6 to 12 and m33 from 9 to 18; dividing by 4 then turns
  // m11 from 2 to 0.5 and m23 from 16 to 4.
  KsTransform transform = Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9);
  transform *= 2;
  EXPECT_EQ(transform.m12(), 4);
  EXPECT_EQ(transform.dy(), 12);
  EXPECT_EQ(transform.m33(), 18);
  transform /= 4;
  EXPECT_EQ(transform.m11(), 0.5);
  EXPECT_EQ(transform.m23(), 4);
}

TEST(KsTransformTest, AdjointTimesTheMatrixIsTheDeterminant) {
  const KsTransform transform = Matrix(2, 1, -1, 3, 4, 5, 0.5, 0.25, 2);
  const double determinant = transform.determinant();
  // Cofactor expansion along the first row of [2 1 0.5; -1 3 0.25; 4 5 2] gives 9.5 + 3 - 8.5 = 4.
  EXPECT_NEAR(determinant, 2 * (3 * 2 - 0.25 * 5) - 1 * (-1 * 2 - 0.25 * 4) + 0.5 * (-1 * 5 - 3 * 4), 1e-12);
  const KsTransform product = transform * transform.adjoint();
  EXPECT_NEAR(product.m11(), determinant, 1e-9);
  EXPECT_NEAR(product.m22(), determinant, 1e-9);
  EXPECT_NEAR(product.m33(), determinant, 1e-9);
  for (double offDiagonal : {product.m12(), product.m13(), product.m21(), product.m23(), product.dx(), product.dy()}) {
    EXPECT_NEAR(offDiagonal, 0, 1e-9);
  }
}

TEST(KsTransformTest, InverseMapsBack) {
  for (const KsTransform& transform : OneOfEachKind()) {
    bool invertible = false;
    const KsTransform inverse = transform.inverted(&invertible);
    ASSERT_TRUE(invertible);
    // Inverting keeps the kind: an inverted translation is still TypeTranslate, and so on.
    EXPECT_EQ(inverse.type(), transform.type());
    for (const KsPointF& point : kPoints) {
      const KsPointF back = inverse.map(transform.map(point));
      EXPECT_NEAR(back.x, point.x, 1e-9);
      EXPECT_NEAR(back.y, point.y, 1e-9);
    }
  }
}

TEST(KsTransformTest, SingularTransformsHaveTheIdentityAsInverse) {
  KsTransform flat;
  flat.scale(0, 2);
  // A zero x scale, a 2×2 part with proportional rows, and a full matrix whose second row is twice
  // its first; each has determinant 0.
  const KsTransform singular[] = {flat, Matrix(1, 2, 2, 4, 0, 0), Matrix(1, 2, 2, 4, 1, 1, 1, 2, 1)};
  for (const KsTransform& transform : singular) {
    bool invertible = true;
    const KsTransform inverse = transform.inverted(&invertible);
    EXPECT_FALSE(invertible);
    EXPECT_EQ(inverse.type(), KsTransform::TypeNone);
    EXPECT_EQ(inverse.m11(), 1);
    EXPECT_EQ(inverse.dx(), 0);
  }
}

TEST(KsTransformTest, IntegerPointsRoundHalfUp) {
  const KsTransform half = Matrix(0.5, 0, 0, 0.5, 0, 0);
  // (0.5, -0.5) becomes (1, 0) and (1.5, -1.5) becomes (2, -1), so halves go toward positive
  // infinity on both axes.
  EXPECT_EQ(half.map(KsPoint(1, -1)), KsPoint(1, 0));
  EXPECT_EQ(half.map(KsPoint(3, -3)), KsPoint(2, -1));
  EXPECT_EQ(KsTransform::fromTranslate(0.49, -0.51).map(KsPoint(0, 0)), KsPoint(0, -1));
}

TEST(KsTransformTest, MappedRectanglesAreBoundingBoxes) {
  KsTransform mirror;
  mirror.scale(-2, 1);
  // x from 1 to 4 scales to -2 .. -8, so the box starts at -8 with width 6, while y is untouched.
  EXPECT_EQ(mirror.mapRect(KsRectF(1, 1, 3, 2)), KsRectF(-8, 1, 6, 2));
  const KsTransform quarterTurn = Matrix(0, 1, -1, 0, 0, 0);
  EXPECT_EQ(quarterTurn.type(), KsTransform::TypeRotate);
  // This matrix maps (x, y) to (-y, x), so the 4×2 box becomes x -2 .. 0 and y 0 .. 4.
  const KsRectF turned = quarterTurn.mapRect(KsRectF(0, 0, 4, 2));
  EXPECT_NEAR(turned.x, -2, 1e-12);
  EXPECT_NEAR(turned.y, 0, 1e-12);
  EXPECT_NEAR(turned.width, 2, 1e-12);
  EXPECT_NEAR(turned.height, 4, 1e-12);
  EXPECT_EQ(KsTransform::fromTranslate(5, 6).mapRect(KsRectF(1, 1, 1, 1)), KsRectF(6, 7, 1, 1));
}

TEST(KsTransformTest, ProjectedRectangleBehindTheEyeIsEmpty) {
  const KsTransform perspective = Matrix(1, 0, 0, 1, 0, 0, -0.01, 0, 1);
  // With m13 = -0.01 the divisor is 1 - 0.01x; at x = 50 it is 0.5, which stretches the right edge
  // to 100.
  const KsRectF visible = perspective.mapRect(KsRectF(0, 0, 50, 10));
  EXPECT_GT(visible.width, 50);
  // At x = 200 the divisor is -1, so the corner lies behind the eye and the whole result is the
  // empty rectangle.
  EXPECT_EQ(perspective.mapRect(KsRectF(0, 0, 200, 10)), KsRectF(0, 0, 0, 0));
}

}  // namespace
