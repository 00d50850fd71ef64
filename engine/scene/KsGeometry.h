#pragma once
// The engine's plain geometry values. Integer ones carry window and device coordinates; double ones
// carry scene and item coordinates. KsRect's right and bottom are inclusive; KsRectF's edges are not.

#include <cstdint>

// Comparisons of doubles in the engine use these tolerances.
bool ksFuzzyIsNull(double value);                   // |v| <= 1e-12
bool ksFuzzyCompare(double a, double b);            // |a - b| <= 1e-12 * min(|a|, |b|)
// Rounds halves toward positive infinity (2.5 -> 3, -2.5 -> -2). NaN gives 0; values beyond the
// 32-bit range saturate at its limits.
std::int32_t ksRound(double value);
// Truncates toward zero, with the same NaN and range rules as ksRound.
std::int32_t ksTruncate(double value);

struct KsPoint {
  std::int32_t x { 0 };
  std::int32_t y { 0 };

  KsPoint() = default;
  KsPoint(std::int32_t px, std::int32_t py) : x(px), y(py) {}
  KsPoint& operator+=(const KsPoint& other);
  KsPoint& operator-=(const KsPoint& other);
  KsPoint& operator*=(double factor);
  bool operator==(const KsPoint& other) const { return x == other.x && y == other.y; }
  bool operator!=(const KsPoint& other) const { return !(*this == other); }
};

struct KsPointF {
  double x { 0 };
  double y { 0 };

  KsPointF() = default;
  KsPointF(double px, double py) : x(px), y(py) {}
  KsPointF& operator+=(const KsPointF& other);
  KsPointF& operator*=(double factor);
  // Each coordinate rounded (halves toward positive infinity).
  KsPoint toPoint() const;
  bool operator==(const KsPointF& other) const;  // fuzzy, per component
  bool operator!=(const KsPointF& other) const { return !(*this == other); }
};

struct KsSize {
  std::int32_t width { 0 };
  std::int32_t height { 0 };

  KsSize() = default;
  KsSize(std::int32_t w, std::int32_t h) : width(w), height(h) {}
  bool operator==(const KsSize& other) const { return width == other.width && height == other.height; }
  bool operator!=(const KsSize& other) const { return !(*this == other); }
};

struct KsSizeF {
  double width { 0 };
  double height { 0 };

  KsSizeF() = default;
  KsSizeF(double w, double h) : width(w), height(h) {}
  bool operator==(const KsSizeF& other) const;  // fuzzy, per component
  bool operator!=(const KsSizeF& other) const { return !(*this == other); }
};

struct KsMargins {
  std::int32_t left { 0 };
  std::int32_t top { 0 };
  std::int32_t right { 0 };
  std::int32_t bottom { 0 };

  KsMargins() = default;
  KsMargins(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) : left(l), top(t), right(r), bottom(b) {}
};

struct KsRect {
  // The null rectangle.
  std::int32_t left { 0 };
  std::int32_t top { 0 };
  std::int32_t right { -1 };
  std::int32_t bottom { -1 };

  KsRect() = default;
  // From x, y, width and height: right = x + width - 1, bottom = y + height - 1.
  KsRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  static KsRect fromEdges(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

  std::int32_t width() const { return right - left + 1; }
  std::int32_t height() const { return bottom - top + 1; }
  bool isNull() const;
  bool isEmpty() const;
  bool contains(std::int32_t x, std::int32_t y, bool proper = false) const;
  bool contains(const KsPoint& point, bool proper = false) const { return contains(point.x, point.y, proper); }
  bool contains(const KsRect& other, bool proper = false) const;
  KsRect united(const KsRect& other) const;
  KsRect& operator|=(const KsRect& other);
  KsRect intersected(const KsRect& other) const;
  bool intersects(const KsRect& other) const;
  bool operator==(const KsRect& other) const;
  bool operator!=(const KsRect& other) const { return !(*this == other); }
};

struct KsRectF {
  double x { 0 };
  double y { 0 };
  double width { 0 };
  double height { 0 };

  KsRectF() = default;
  KsRectF(double px, double py, double w, double h) : x(px), y(py), width(w), height(h) {}

  double right() const { return x + width; }
  double bottom() const { return y + height; }
  KsSizeF size() const { return KsSizeF(width, height); }
  bool isNull() const;
  bool isEmpty() const;
  bool isValid() const;
  bool contains(const KsPointF& point) const;
  bool contains(const KsRectF& other) const;
  KsRectF translated(double dx, double dy) const;
  KsRectF translated(const KsPointF& offset) const { return translated(offset.x, offset.y); }
  KsRectF united(const KsRectF& other) const;
  KsRectF& operator|=(const KsRectF& other);
  // Rectangles that only touch (one's right edge on the other's left) do not overlap.
  KsRectF intersected(const KsRectF& other) const;
  bool intersects(const KsRectF& other) const;
  KsRect toAlignedRect() const;
  KsRect toRect() const;
  bool operator==(const KsRectF& other) const;  // fuzzy, per component
  bool operator!=(const KsRectF& other) const { return !(*this == other); }
};
