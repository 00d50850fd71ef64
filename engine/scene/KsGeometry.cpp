/*
 * Implements the engine's rounding helpers and the arithmetic of its points, sizes and rectangles.
 * ksRound and ksTruncate turn doubles into 32-bit integers, with NaN giving 0 and saturation at
 * the limits; integer scaling and the conversions from double rectangles go through them. Integer
 * rectangles keep inclusive right and bottom edges and normalise reversed edges before
 * containment, union and intersection; double rectangles keep an origin and an extent and
 * normalise a negative extent the same way. Double equality uses an absolute tolerance,
 * ksFuzzyCompare a relative one.
 */
#include "scene/KsGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

std::int32_t ksTruncate(double value) {
  // The range checks guard the final cast, since converting an out-of-range double to an integer
  // is undefined; infinity saturates, and truncating first makes -2147483648.7 land exactly on the
  // minimum.
  value = std::trunc(value);
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

namespace {

// Absolute tolerance shared by ksFuzzyIsNull and the fuzzy equality operators, and scaled by the
// smaller magnitude in ksFuzzyCompare.
constexpr double kFuzz = 1e-12;

bool FuzzyEqualAbsolute(double a, double b) { return std::fabs(a - b) <= kFuzz; }

// Inclusive integer span, swapped when it runs backwards by more than the empty extent.
std::pair<std::int32_t, std::int32_t> NormalisedSpan(std::int32_t low, std::int32_t high) {
  // Compared in 64 bits so low - 1 cannot overflow at the int32 minimum. The empty extent (high ==
  // low - 1, width 0) is kept as it is; (5, 4) stays, while (5, 2) becomes (2, 5).
  if (static_cast<std::int64_t>(high) < static_cast<std::int64_t>(low) - 1) std::swap(low, high);
  return {low, high};
}

// Exclusive double span [start, start + extent], swapped for a negative extent.
std::pair<double, double> NormalisedSpan(double start, double extent) {
  // Start 10 with extent -4 gives (6, 10).
  return extent < 0 ? std::make_pair(start + extent, start) : std::make_pair(start, start + extent);
}

}  // namespace

bool ksFuzzyIsNull(double value) { return std::fabs(value) <= kFuzz; }

// Relative to the smaller magnitude, so when either value is 0 only exact equality passes:
// ksFuzzyCompare(0, 1e-15) is false although ksFuzzyIsNull(1e-15) is true.
bool ksFuzzyCompare(double a, double b) { return std::fabs(a - b) <= kFuzz * std::min(std::fabs(a), std::fabs(b)); }

std::int32_t ksRound(double value) {
  if (std::isnan(value)) return 0;
  // 2.5 + 0.5 = 3.0 truncates to 3.
  if (value >= 0) return ksTruncate(value + 0.5);
  // For negatives an integer part below the value is split off, so the remaining sum is
  // non-negative and trunc acts as floor. For -2.5: t = -3, -2.5 + 3 + 0.5 = 1, result -2; for
  // -2.6: 0.9 truncates to 0, result -3.
  const double t = std::trunc(value - 1);
  return ksTruncate(t + std::trunc(value - t + 0.5));
}

KsPoint& KsPoint::operator+=(const KsPoint& other) {
  x += other.x;
  y += other.y;
  return *this;
}

KsPoint& KsPoint::operator-=(const KsPoint& other) {
  x -= other.x;
  y -= other.y;
  return *this;
}

KsPoint& KsPoint::operator*=(double factor) {
  // Each coordinate is rounded: (3, 5) * 0.5 gives (2, 3).
  x = ksRound(x * factor);
  y = ksRound(y * factor);
  return *this;
}

KsPointF& KsPointF::operator+=(const KsPointF& other) {
  x += other.x;
  y += other.y;
  return *this;
}

KsPointF& KsPointF::operator*=(double factor) {
  x *= factor;
  y *= factor;
  return *this;
}

KsPoint KsPointF::toPoint() const { return KsPoint(ksRound(x), ksRound(y)); }

bool KsPointF::operator==(const KsPointF& other) const {
  // An absolute tolerance, so large coordinates compare equal only when they are nearly identical.
  return FuzzyEqualAbsolute(x, other.x) && FuzzyEqualAbsolute(y, other.y);
}

bool KsSizeF::operator==(const KsSizeF& other) const {
  return FuzzyEqualAbsolute(width, other.width) && FuzzyEqualAbsolute(height, other.height);
}

// The sums are made in 64 bits so x + width - 1 cannot overflow before narrowing; width 0 gives
// right = x - 1, the empty extent.
KsRect::KsRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : left(x),
      top(y),
      right(static_cast<std::int32_t>(std::int64_t { x } + width - 1)),
      bottom(static_cast<std::int32_t>(std::int64_t { y } + height - 1)) {}

// Stores the edges as given, reversed ones included; the set operations below normalise them.
KsRect KsRect::fromEdges(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  KsRect rect;
  rect.left = left;
  rect.top = top;
  rect.right = right;
  rect.bottom = bottom;
  return rect;
}

bool KsRect::isNull() const {
  // Both extents zero. Compared in 64 bits so left at the int32 minimum does not overflow; the
  // default rectangle (0, 0, -1, -1) is null.
  return static_cast<std::int64_t>(right) == static_cast<std::int64_t>(left) - 1 &&
         static_cast<std::int64_t>(bottom) == static_cast<std::int64_t>(top) - 1;
}

// A null rectangle is empty too, and so is any reversed one.
bool KsRect::isEmpty() const { return left > right || top > bottom; }

bool KsRect::contains(std::int32_t x, std::int32_t y, bool proper) const {
  // Reversed rectangles are normalised, so fromEdges(10, 10, 0, 0) contains (5, 5). Edges are
  // inclusive: KsRect(0, 0, 10, 10) has right 9 and contains (9, 9), but not properly.
  const auto [l, r] = NormalisedSpan(left, right);
  const auto [t, b] = NormalisedSpan(top, bottom);
  if (proper) return l < x && x < r && t < y && y < b;
  return l <= x && x <= r && t <= y && y <= b;
}

bool KsRect::contains(const KsRect& other, bool proper) const {
  // A null rectangle neither contains nor is contained; the test then checks all four corners of
  // the other rectangle.
  if (isNull() || other.isNull()) return false;
  return contains(other.left, other.top, proper) && contains(other.right, other.top, proper) &&
         contains(other.left, other.bottom, proper) && contains(other.right, other.bottom, proper);
}

KsRect KsRect::united(const KsRect& other) const {
  // A null operand is the identity; an empty but non-null one still widens the result.
  if (isNull()) return other;
  if (other.isNull()) return *this;
  const auto [l1, r1] = NormalisedSpan(left, right);
  const auto [t1, b1] = NormalisedSpan(top, bottom);
  const auto [l2, r2] = NormalisedSpan(other.left, other.right);
  const auto [t2, b2] = NormalisedSpan(other.top, other.bottom);
  // Edges (0, 0, 9, 9) united with (20, 5, 29, 14) give (0, 0, 29, 14), always in normal order.
  return fromEdges(std::min(l1, l2), std::min(t1, t2), std::max(r1, r2), std::max(b1, b2));
}

KsRect& KsRect::operator|=(const KsRect& other) { return *this = united(other); }

KsRect KsRect::intersected(const KsRect& other) const {
  if (isNull() || other.isNull()) return KsRect();
  const auto [l1, r1] = NormalisedSpan(left, right);
  const auto [t1, b1] = NormalisedSpan(top, bottom);
  const auto [l2, r2] = NormalisedSpan(other.left, other.right);
  const auto [t2, b2] = NormalisedSpan(other.top, other.bottom);
  // Inclusive edges make rectangles that share a column overlap: 0..9 and 9..19 give 9..9, width
  // 1. Disjoint ones give the null rectangle.
  if (r1 < l2 || r2 < l1 || b1 < t2 || b2 < t1) return KsRect();
  return fromEdges(std::max(l1, l2), std::max(t1, t2), std::min(r1, r2), std::min(b1, b2));
}

bool KsRect::intersects(const KsRect& other) const { return !intersected(other).isNull(); }

bool KsRect::operator==(const KsRect& other) const {
  // Exact edge comparison, so a reversed rectangle differs from its normalised twin.
  return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
}

// Null takes fuzzy zero extents; isEmpty and isValid below look only at the signs.
bool KsRectF::isNull() const { return ksFuzzyIsNull(width) && ksFuzzyIsNull(height); }

bool KsRectF::isEmpty() const { return width <= 0 || height <= 0; }

bool KsRectF::isValid() const { return width > 0 && height > 0; }

bool KsRectF::contains(const KsPointF& point) const {
  // A closed interval: points on x + width still count as inside.
  const auto [l, r] = NormalisedSpan(x, width);
  const auto [t, b] = NormalisedSpan(y, height);
  return l <= point.x && point.x <= r && t <= point.y && point.y <= b;
}

bool KsRectF::contains(const KsRectF& other) const {
  // Null rectangles contain nothing; otherwise all four corners must lie inside.
  if (isNull() || other.isNull()) return false;
  return contains(KsPointF(other.x, other.y)) && contains(KsPointF(other.x + other.width, other.y)) &&
         contains(KsPointF(other.x, other.y + other.height)) &&
         contains(KsPointF(other.x + other.width, other.y + other.height));
}

KsRectF KsRectF::translated(double dx, double dy) const { return KsRectF(x + dx, y + dy, width, height); }

KsRectF KsRectF::united(const KsRectF& other) const {
  if (isNull()) return other;
  if (other.isNull()) return *this;
  const auto [l1, r1] = NormalisedSpan(x, width);
  const auto [t1, b1] = NormalisedSpan(y, height);
  const auto [l2, r2] = NormalisedSpan(other.x, other.width);
  const auto [t2, b2] = NormalisedSpan(other.y, other.height);
  const double left = std::min(l1, l2);
  const double top = std::min(t1, t2);
  // The result always has non-negative extents, whatever the signs of the inputs.
  return KsRectF(left, top, std::max(r1, r2) - left, std::max(b1, b2) - top);
}

KsRectF& KsRectF::operator|=(const KsRectF& other) { return *this = united(other); }

KsRectF KsRectF::intersected(const KsRectF& other) const {
  if (isNull() || other.isNull()) return KsRectF();
  const auto [l1, r1] = NormalisedSpan(x, width);
  const auto [t1, b1] = NormalisedSpan(y, height);
  const auto [l2, r2] = NormalisedSpan(other.x, other.width);
  const auto [t2, b2] = NormalisedSpan(other.y, other.height);
  // Strict comparisons: (0, 0, 10, 10) and (10, 0, 5, 5) fail on 10 < 10 and give the null
  // rectangle.
  if (!(l1 < r2 && l2 < r1 && t1 < b2 && t2 < b1)) return KsRectF();
  const double left = std::max(l1, l2);
  const double top = std::max(t1, t2);
  return KsRectF(left, top, std::min(r1, r2) - left, std::min(b1, b2) - top);
}

bool KsRectF::intersects(const KsRectF& other) const { return !intersected(other).isNull(); }

KsRect KsRectF::toAlignedRect() const {
  // The smallest integer rectangle covering this one: x 0.5 with width 2 gives left 0 and width
  // ceil(2.5) - 0 = 3, so right 2.
  const std::int32_t left = ksTruncate(std::floor(x));
  const std::int32_t top = ksTruncate(std::floor(y));
  return KsRect(left, top, ksTruncate(std::ceil(x + width) - left), ksTruncate(std::ceil(y + height) - top));
}

// Origin and extent are rounded separately, so x 0.5 with width 0.5 gives x 1 and width 1.
KsRect KsRectF::toRect() const { return KsRect(ksRound(x), ksRound(y), ksRound(width), ksRound(height)); }

bool KsRectF::operator==(const KsRectF& other) const {
  // Absolute tolerance per component, as for points and sizes.
  return FuzzyEqualAbsolute(x, other.x) && FuzzyEqualAbsolute(y, other.y) && FuzzyEqualAbsolute(width, other.width) &&
         FuzzyEqualAbsolute(height, other.height);
}
