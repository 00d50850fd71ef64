#pragma once
// The engine's 3x3 transform, in row-vector form: a point (x, y) maps to
//   x' = m11*x + m21*y + dx,  y' = m12*x + m22*y + dy,
// both divided by w = m13*x + m23*y + m33 when the transform is projective. The kind of transform
// (none, translate, scale, rotate, shear, project) is cached and recomputed lazily: operations
// raise a "dirty" level instead of classifying the matrix each time.

#include <cstdint>

#include "scene/KsGeometry.h"

class KsTransform {
 public:
  enum Type { TypeNone = 0, TypeTranslate = 1, TypeScale = 2, TypeRotate = 4, TypeShear = 8, TypeProject = 16 };

  // The identity.
  KsTransform() = default;

  static KsTransform fromTranslate(double dx, double dy);

  double m11() const { return m_m11; }
  double m12() const { return m_m12; }
  double m13() const { return m_m13; }
  double m21() const { return m_m21; }
  double m22() const { return m_m22; }
  double m23() const { return m_m23; }
  double dx() const { return m_dx; }
  double dy() const { return m_dy; }
  double m33() const { return m_m33; }

  void reset();
  // In storage order; the type is worked out again on next use.
  void setMatrix(double m11, double m12, double m21, double m22, double dx, double dy, double m13, double m23,
                 double m33);
  void setTranslation(double dx, double dy);
  // Each applies before the existing mapping.
  KsTransform& translate(double dx, double dy);
  KsTransform& scale(double sx, double sy);

  KsTransform& operator*=(double factor);
  KsTransform& operator/=(double divisor);
  // This mapping, then the other's.
  KsTransform operator*(const KsTransform& other) const;
  KsTransform& operator*=(const KsTransform& other);

  Type type() const;
  bool isIdentity() const { return type() == TypeNone; }
  double determinant() const;
  KsTransform adjoint() const;
  // The identity, with *invertible false, when there is no inverse.
  KsTransform inverted(bool* invertible = nullptr) const;

  KsPointF map(const KsPointF& point) const;
  // Mapped in doubles, then each coordinate rounded half up.
  KsPoint map(const KsPoint& point) const;
  KsRectF mapRect(const KsRectF& rect) const;

 private:
  // The cached type and the dirty level share one word: bits 0-4 and 5-9.
  Type cachedType() const { return static_cast<Type>(m_typeWord & 0x1F); }
  Type dirtyLevel() const { return static_cast<Type>((m_typeWord >> 5) & 0x1F); }
  void setTypeWord(Type type, Type dirty) const {
    m_typeWord = static_cast<std::uint32_t>(type) | static_cast<std::uint32_t>(dirty) << 5;
  }
  void raiseDirty(Type level);
  // The type as far as the cheap checks go: the cached one, or a higher dirty level.
  Type inlineType() const;

  double m_m11 { 1 };
  double m_m12 { 0 };
  double m_m21 { 0 };
  double m_m22 { 1 };
  double m_dx { 0 };
  double m_dy { 0 };
  double m_m13 { 0 };
  double m_m23 { 0 };
  double m_m33 { 1 };
  mutable std::uint32_t m_typeWord { 0 };
};
