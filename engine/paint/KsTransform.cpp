/*
 * A 3 x 3 matrix with rows (m11 m12 m13), (m21 m22 m23), (dx dy m33) maps a point as (x y 1) times
 * the matrix, and its type is classified lazily. The type word holds a cached type and a dirty
 * level: edits raise the dirty level, inlineType() takes the larger of the two as a cheap upper
 * bound, and type() reruns the fuzzy tests only when needed. Mapping, translating, scaling and
 * inverting switch on that type to skip the terms a simpler matrix does not use.
 */
#include "paint/KsTransform.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNearestW = 1e-6;  // projective w is kept at least this far from 0 for bounds

}  // namespace

KsTransform KsTransform::fromTranslate(double dx, double dy) {
  KsTransform transform;
  transform.m_dx = dx;
  transform.m_dy = dy;
  // A fresh transform is the identity, so the type is exact here and nothing is marked dirty.
  transform.setTypeWord(dx != 0 || dy != 0 ? TypeTranslate : TypeNone, TypeNone);
  return transform;
}

void KsTransform::reset() { *this = KsTransform(); }

void KsTransform::setMatrix(double m11, double m12, double m21, double m22, double dx, double dy, double m13,
                            double m23, double m33) {
  m_m11 = m11;
  m_m12 = m12;
  m_m21 = m21;
  m_m22 = m22;
  m_dx = dx;
  m_dy = dy;
  m_m13 = m13;
  m_m23 = m23;
  m_m33 = m33;
  // Cached type None with dirty level Project makes type() run every test.
  setTypeWord(TypeNone, TypeProject);
}

void KsTransform::raiseDirty(Type level) {
  // Only raises; a dirty level already at or above level is kept.
  if (dirtyLevel() < level) setTypeWord(cachedType(), level);
}

// An upper bound on the real type: switching on it may take a more general branch, which still
// gives the same numbers for a simpler matrix.
KsTransform::Type KsTransform::inlineType() const { return std::max(cachedType(), dirtyLevel()); }

void KsTransform::setTranslation(double dx, double dy) {
  if (m_dx == dx && m_dy == dy) return;
  m_dx = dx;
  m_dy = dy;
  raiseDirty(TypeTranslate);
}

KsTransform& KsTransform::translate(double dx, double dy) {
  if (dx == 0 && dy == 0) return *this;
  // Applies the translation before the current matrix, so it passes through the linear part.
  // Example: scale 2 then translate(5, 0) adds 10 to dx.
  switch (inlineType()) {
    case TypeNone:
      // At TypeNone dx and dy are taken to be 0, so they are overwritten.
      m_dx = dx;
      m_dy = dy;
      break;
    case TypeTranslate:
      m_dx += dx;
      m_dy += dy;
      break;
    case TypeScale:
      m_dx += dx * m_m11;
      m_dy += dy * m_m22;
      break;
    case TypeProject:
      // The w column takes up the translation first, then the affine terms are updated.
      m_m33 += dx * m_m13 + dy * m_m23;
      [[fallthrough]];
    case TypeShear:
    case TypeRotate:
      m_dx += dx * m_m11 + dy * m_m21;
      m_dy += dx * m_m12 + dy * m_m22;
      break;
  }
  raiseDirty(TypeTranslate);
  return *this;
}

KsTransform& KsTransform::scale(double sx, double sy) {
  if (sx == 1 && sy == 1) return *this;
  switch (inlineType()) {
    case TypeNone:
    case TypeTranslate:
      // m11 and m22 are taken to be 1 here, so they are overwritten.
      m_m11 = sx;
      m_m22 = sy;
      break;
    case TypeProject:
      m_m13 *= sx;
      m_m23 *= sy;
      [[fallthrough]];
    case TypeRotate:
    case TypeShear:
      // Row one is multiplied by sx and row two by sy; the fallthroughs reach each row's remaining
      // terms. Example: m12 1, m21 -1 and scale(2, 3) give m12 2, m21 -3.
      m_m12 *= sx;
      m_m21 *= sy;
      [[fallthrough]];
    case TypeScale:
      m_m11 *= sx;
      m_m22 *= sy;
      break;
  }
  raiseDirty(TypeScale);
  return *this;
}

KsTransform& KsTransform::operator*=(double factor) {
  if (factor == 1) return *this;
  // All nine terms, the translation and the projective column included.
  for (double* value : {&m_m11, &m_m12, &m_m21, &m_m22, &m_dx, &m_dy, &m_m13, &m_m23, &m_m33}) *value *= factor;
  raiseDirty(TypeScale);
  return *this;
}

KsTransform& KsTransform::operator/=(double divisor) {
  if (divisor == 0) return *this;
  return *this *= 1.0 / divisor;
}

KsTransform KsTransform::operator*(const KsTransform& other) const {
  const Type mine = type();
  const Type theirs = other.type();
  // The product applies this first and other second: mapping with it equals
  // other.map(this->map(p)). An identity on either side returns the other operand as it is.
  if (mine == TypeNone) return other;
  if (theirs == TypeNone) return *this;
  // The larger type picks the formulas, which leave out the terms neither operand's type uses.
  // Example: translate(3, 0) times scale(2, 2) gives m11 2 and dx 6.
  const Type combined = std::max(mine, theirs);
  KsTransform result;
  switch (combined) {
    case TypeNone: break;
    case TypeTranslate:
      result.m_dx = m_dx + other.m_dx;
      result.m_dy = m_dy + other.m_dy;
      break;
    case TypeScale:
      result.m_m11 = m_m11 * other.m_m11;
      result.m_m22 = m_m22 * other.m_m22;
      result.m_dx = m_dx * other.m_m11 + other.m_dx;
      result.m_dy = m_dy * other.m_m22 + other.m_dy;
      break;
    case TypeRotate:
    case TypeShear:
      result.m_m11 = m_m11 * other.m_m11 + m_m12 * other.m_m21;
      result.m_m12 = m_m11 * other.m_m12 + m_m12 * other.m_m22;
      result.m_m21 = m_m21 * other.m_m11 + m_m22 * other.m_m21;
      result.m_m22 = m_m21 * other.m_m12 + m_m22 * other.m_m22;
      result.m_dx = m_dx * other.m_m11 + m_dy * other.m_m21 + other.m_dx;
      result.m_dy = m_dx * other.m_m12 + m_dy * other.m_m22 + other.m_dy;
      break;
    case TypeProject:
      result.m_m11 = m_m11 * other.m_m11 + m_m12 * other.m_m21 + m_m13 * other.m_dx;
      result.m_m12 = m_m11 * other.m_m12 + m_m12 * other.m_m22 + m_m13 * other.m_dy;
      result.m_m13 = m_m11 * other.m_m13 + m_m12 * other.m_m23 + m_m13 * other.m_m33;
      result.m_m21 = m_m21 * other.m_m11 + m_m22 * other.m_m21 + m_m23 * other.m_dx;
      result.m_m22 = m_m21 * other.m_m12 + m_m22 * other.m_m22 + m_m23 * other.m_dy;
      result.m_m23 = m_m21 * other.m_m13 + m_m22 * other.m_m23 + m_m23 * other.m_m33;
      result.m_dx = m_dx * other.m_m11 + m_dy * other.m_m21 + m_m33 * other.m_dx;
      result.m_dy = m_dx * other.m_m12 + m_dy * other.m_m22 + m_m33 * other.m_dy;
      result.m_m33 = m_dx * other.m_m13 + m_dy * other.m_m23 + m_m33 * other.m_m33;
      break;
  }
  // Cached and dirty are both set to the combined type, so the next type() retests from there and
  // can find a lower type.
  result.setTypeWord(combined, combined);
  return result;
}

KsTransform& KsTransform::operator*=(const KsTransform& other) {
  *this = *this * other;
  return *this;
}

KsTransform::Type KsTransform::type() const {
  const Type dirty = dirtyLevel();
  // Example: cached Scale with dirty level Translate returns Scale without testing.
  if (dirty == TypeNone || dirty < cachedType()) return cachedType();
  Type found = TypeNone;
  // From the dirty level down, the first test that holds decides.
  switch (dirty) {
    case TypeProject:
      if (!ksFuzzyIsNull(m_m13) || !ksFuzzyIsNull(m_m23) || !ksFuzzyIsNull(m_m33 - 1)) {
        found = TypeProject;
        break;
      }
      [[fallthrough]];
    case TypeShear:
    case TypeRotate:
      if (!ksFuzzyIsNull(m_m12) || !ksFuzzyIsNull(m_m21)) {
        // Rotate when the columns (m11, m21) and (m12, m22) are orthogonal: m11 0, m12 1, m21 -1,
        // m22 0 gives 0*1 + (-1)*0 = 0; m21 0.5 with m11 and m22 1 and m12 0 gives 0.5, a shear.
        found = ksFuzzyIsNull(m_m11 * m_m12 + m_m21 * m_m22) ? TypeRotate : TypeShear;
        break;
      }
      [[fallthrough]];
    case TypeScale:
      if (!ksFuzzyIsNull(m_m11 - 1) || !ksFuzzyIsNull(m_m22 - 1)) {
        found = TypeScale;
        break;
      }
      [[fallthrough]];
    case TypeTranslate:
      if (!ksFuzzyIsNull(m_dx) || !ksFuzzyIsNull(m_dy)) {
        found = TypeTranslate;
        break;
      }
      [[fallthrough]];
    case TypeNone: found = TypeNone; break;
  }
  // The result becomes the cached type and the dirty level is cleared, so repeat calls return at
  // once.
  setTypeWord(found, TypeNone);
  return found;
}

double KsTransform::determinant() const {
  // Cofactor expansion of the full 3 x 3 matrix down its first column (m11, m21, dx).
  return m_m11 * (m_m33 * m_m22 - m_dy * m_m23) - m_m21 * (m_m33 * m_m12 - m_dy * m_m13) +
         m_dx * (m_m23 * m_m12 - m_m22 * m_m13);
}

KsTransform KsTransform::adjoint() const {
  // The transposed cofactors of the rows (m11 m12 m13), (m21 m22 m23), (dx dy m33).
  KsTransform result;
  result.setMatrix(m_m22 * m_m33 - m_m23 * m_dy, m_m13 * m_dy - m_m12 * m_m33,
                   m_m23 * m_dx - m_m21 * m_m33, m_m11 * m_m33 - m_m13 * m_dx,
                   m_m21 * m_dy - m_m22 * m_dx, m_m12 * m_dx - m_m11 * m_dy,
                   m_m12 * m_m23 - m_m13 * m_m22, m_m13 * m_m21 - m_m11 * m_m23,
                   m_m11 * m_m22 - m_m12 * m_m21);
  return result;
}

KsTransform KsTransform::inverted(bool* invertible) const {
  KsTransform result;
  bool inverse = true;
  switch (inlineType()) {
    case TypeNone: break;
    case TypeTranslate:
      result.m_dx = -m_dx;
      result.m_dy = -m_dy;
      break;
    case TypeScale:
      // Example: m11 2, m22 4, dx 6 inverts to m11 0.5, m22 0.25, dx -3.
      inverse = !ksFuzzyIsNull(m_m11) && !ksFuzzyIsNull(m_m22);
      if (inverse) {
        result.m_m11 = 1 / m_m11;
        result.m_m22 = 1 / m_m22;
        result.m_dx = -m_dx * result.m_m11;
        result.m_dy = -m_dy * result.m_m22;
      }
      break;
    case TypeRotate:
    case TypeShear: {
      // For an affine matrix the 3 x 3 determinant reduces to that of the 2 x 2 linear part.
      const double det = m_m11 * m_m22 - m_m12 * m_m21;
      inverse = det != 0;
      if (inverse) {
        result.m_m11 = m_m22 / det;
        result.m_m12 = -m_m12 / det;
        result.m_m21 = -m_m21 / det;
        result.m_m22 = m_m11 / det;
        result.m_dx = (m_m21 * m_dy - m_m22 * m_dx) / det;
        result.m_dy = (m_m12 * m_dx - m_m11 * m_dy) / det;
      }
      break;
    }
    case TypeProject: {
      const double det = determinant();
      inverse = !ksFuzzyIsNull(det);
      if (inverse) {
        result = adjoint();
        // The adjoint divided by the determinant is the inverse.
        result /= det;
      }
      break;
    }
  }
  if (invertible != nullptr) *invertible = inverse;
  // A matrix that cannot be inverted yields the identity; callers learn of it only through
  // invertible.
  if (!inverse) return KsTransform();
  // The inverse has the same type class, so the type word is copied instead of recomputed.
  result.m_typeWord = m_typeWord;
  return result;
}

KsPointF KsTransform::map(const KsPointF& point) const {
  const double x = point.x;
  const double y = point.y;
  switch (inlineType()) {
    case TypeNone: return point;
    case TypeTranslate: return KsPointF(x + m_dx, y + m_dy);
    case TypeScale: return KsPointF(m_m11 * x + m_dx, m_m22 * y + m_dy);
    case TypeRotate:
    case TypeShear: return KsPointF(m_m11 * x + m_m21 * y + m_dx, m_m12 * x + m_m22 * y + m_dy);
    case TypeProject: {
      const double w = m_m13 * x + m_m23 * y + m_m33;
      return KsPointF((m_m11 * x + m_m21 * y + m_dx) / w, (m_m12 * x + m_m22 * y + m_dy) / w);
    }
  }
  return point;
}

KsPoint KsTransform::map(const KsPoint& point) const {
  const KsPointF mapped = map(KsPointF(point.x, point.y));
  return KsPoint(ksRound(mapped.x), ksRound(mapped.y));
}

KsRectF KsTransform::mapRect(const KsRectF& rect) const {
  const Type kind = inlineType();
  // None and Translate only shift the rectangle; at None dx and dy are taken to be 0.
  if (kind <= TypeTranslate) return rect.translated(m_dx, m_dy);
  if (kind == TypeScale) {
    double x = m_m11 * rect.x + m_dx;
    double y = m_m22 * rect.y + m_dy;
    double width = m_m11 * rect.width;
    double height = m_m22 * rect.height;
    // A negative scale flips the rectangle. Example: m11 -1 with x 10 and width 5 gives x -10 and
    // width -5, turned into x -15 and width 5.
    if (width < 0) {
      width = -width;
      x -= width;
    }
    if (height < 0) {
      height = -height;
      y -= height;
    }
    return KsRectF(x, y, width, height);
  }
  if (kind == TypeProject) {
    // The rectangle reaches behind the eye: no sensible bounds.
    const double nearest = m_m33 + std::min(m_m13 * rect.x, m_m13 * (rect.x + rect.width)) +
                           std::min(m_m23 * rect.y, m_m23 * (rect.y + rect.height));
    if (nearest < kNearestW) return KsRectF(0, 0, 0, 0);
  }
  // Other types get the bounding box of the four mapped corners, with the first corner seeding the
  // extremes.
  const double corners[4][2] = {{rect.x, rect.y},
                                {rect.x + rect.width, rect.y},
                                {rect.x, rect.y + rect.height},
                                {rect.x + rect.width, rect.y + rect.height}};
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  for (int i = 0; i < 4; ++i) {
    const double x = corners[i][0];
    const double y = corners[i][1];
    double mappedX = m_m11 * x + m_m21 * y + m_dx;
    double mappedY = m_m12 * x + m_m22 * y + m_dy;
    if (kind == TypeProject) {
      const double w = std::max(m_m13 * x + m_m23 * y + m_m33, kNearestW);
      mappedX /= w;
      mappedY /= w;
    }
    if (i == 0) {
      left = right = mappedX;
      top = bottom = mappedY;
    } else {
      left = std::min(left, mappedX);
      right = std::max(right, mappedX);
      top = std::min(top, mappedY);
      bottom = std::max(bottom, mappedY);
    }
  }
  return KsRectF(left, top, right - left, bottom - top);
}
