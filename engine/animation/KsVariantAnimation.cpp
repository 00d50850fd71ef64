/*
 * Turns eased progress into a value between sorted key values. Each update maps the loop time to
 * progress and picks the pair of keys around it. Where no key sits at 0 or 1, the default start
 * and end value fills that end. The pair is blended by an interpolator chosen from the variant
 * type the two values share, and the result goes to updateCurrentValue.
 */
#include "animation/KsVariantAnimation.h"

#include <algorithm>
#include <cstdint>

namespace {

// Pairs of different or unsupported types get this, which yields an invalid variant.
KsVariant NoInterpolation(const KsVariant&, const KsVariant&, double) { return KsVariant(); }

template <typename T>
T Blend(T from, T to, double t) {
  // Example: t = 0.25 from 0 to 1 gives 0.25.
  return static_cast<T>((1 - t) * from + t * to);
}

KsVariant InterpolateInt(const KsVariant& from, const KsVariant& to, double t) {
  return KsVariant(ksTruncate((1 - t) * from.exactInt() + t * to.exactInt()));
}

KsVariant InterpolateUInt(const KsVariant& from, const KsVariant& to, double t) {
  const double blended = (1 - t) * from.toUInt() + t * to.toUInt();
  return KsVariant(static_cast<unsigned>(static_cast<std::uint64_t>(static_cast<std::int64_t>(blended))));
}

KsVariant InterpolateDouble(const KsVariant& from, const KsVariant& to, double t) {
  return KsVariant(Blend(from.exactDouble(), to.exactDouble(), t));
}

KsVariant InterpolateFloat(const KsVariant& from, const KsVariant& to, double t) {
  // The float type is blended in float precision.
  const float f = static_cast<float>(t);
  return KsVariant((1 - f) * from.toFloat() + f * to.toFloat());
}

KsVariant InterpolateLongLong(const KsVariant& from, const KsVariant& to, double t) {
  const long double lt = t;
  return KsVariant(static_cast<long long>((1 - lt) * from.toLongLong() + lt * to.toLongLong()));
}

KsVariant InterpolateULongLong(const KsVariant& from, const KsVariant& to, double t) {
  const long double lt = t;
  return KsVariant(static_cast<unsigned long long>((1 - lt) * from.toULongLong() + lt * to.toULongLong()));
}

KsVariant InterpolateRectF(const KsVariant& from, const KsVariant& to, double t) {
  const KsRectF a = from.toRectF();
  const KsRectF b = to.toRectF();
  return KsVariant(KsRectF(Blend(a.x, b.x, t), Blend(a.y, b.y, t), Blend(a.width, b.width, t),
                           Blend(a.height, b.height, t)));
}

KsVariant InterpolateRect(const KsVariant& from, const KsVariant& to, double t) {
  const KsRect a = from.toRect();
  const KsRect b = to.toRect();
  const auto blend = [t](int x, int y) { return ksTruncate((1 - t) * x + t * y); };
  return KsVariant(KsRect(blend(a.left, b.left), blend(a.top, b.top), blend(a.width(), b.width()),
                          blend(a.height(), b.height())));
}

KsPointF BlendPoints(KsPointF from, KsPointF to, double t) {
  from *= 1 - t;
  to *= t;
  from += to;
  return from;
}

// KsPoint scaling rounds each coordinate.
KsPoint BlendPoints(KsPoint from, KsPoint to, double t) {
  from *= 1 - t;
  to *= t;
  from += to;
  return from;
}

KsVariant InterpolatePointF(const KsVariant& from, const KsVariant& to, double t) {
  return KsVariant(BlendPoints(from.toPointF(), to.toPointF(), t));
}

KsVariant InterpolatePoint(const KsVariant& from, const KsVariant& to, double t) {
  return KsVariant(BlendPoints(from.toPoint(), to.toPoint(), t));
}

KsVariant InterpolateSizeF(const KsVariant& from, const KsVariant& to, double t) {
  const KsSizeF a = from.toSizeF();
  const KsSizeF b = to.toSizeF();
  // Sizes reuse the point blend, with width and height as the coordinates.
  const KsPointF blended = BlendPoints(KsPointF(a.width, a.height), KsPointF(b.width, b.height), t);
  return KsVariant(KsSizeF(blended.x, blended.y));
}

KsVariant InterpolateSize(const KsVariant& from, const KsVariant& to, double t) {
  const KsSize a = from.toSize();
  const KsSize b = to.toSize();
  const KsPoint blended = BlendPoints(KsPoint(a.width, a.height), KsPoint(b.width, b.height), t);
  return KsVariant(KsSize(blended.x, blended.y));
}

using Interpolator = KsVariant (*)(const KsVariant&, const KsVariant&, double);

Interpolator InterpolatorFor(const KsVariant& from, const KsVariant& to) {
  if (from.type() != to.type()) return &NoInterpolation;
  switch (from.type()) {
    case KsVariant::Int:
      return &InterpolateInt;
    case KsVariant::UInt:
      return &InterpolateUInt;
    case KsVariant::Double:
      return &InterpolateDouble;
    case KsVariant::Float:
      return &InterpolateFloat;
    case KsVariant::LongLong:
      return &InterpolateLongLong;
    case KsVariant::ULongLong:
      return &InterpolateULongLong;
    case KsVariant::RectF:
      return &InterpolateRectF;
    case KsVariant::Rect:
      return &InterpolateRect;
    case KsVariant::PointF:
      return &InterpolatePointF;
    case KsVariant::Point:
      return &InterpolatePoint;
    case KsVariant::SizeF:
      return &InterpolateSizeF;
    case KsVariant::Size:
      return &InterpolateSize;
    default:
      return &NoInterpolation;
  }
}

}  // namespace

const ClassRecord* KsVariantAnimation::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsVariantAnimation", ksTypeId("VANN"), nullptr,
                                                     KsAbstractAnimation::staticClassRecord(), sizeof(KsVariantAnimation));
  return record;
}

KsVariantAnimation::KsVariantAnimation(KsObject* parent) : KsAbstractAnimation(parent), m_interpolator(&NoInterpolation) {
  setDuration(kDefaultDuration);
}

const ClassRecord* KsVariantAnimation::classRecord() const { return staticClassRecord(); }

void KsVariantAnimation::setKeyValueAt(double key, const KsVariant& value) {
  // Keys outside 0 to 1 are ignored. Keys stay sorted; an invalid value removes its key, and an
  // existing key takes the new value.
  if (key < 0.0 || key > 1.0) return;
  const auto place = std::lower_bound(m_keyValues.begin(), m_keyValues.end(), key,
                                      [](const KeyValue& entry, double k) { return entry.key < k; });
  const bool exists = place != m_keyValues.end() && place->key == key;
  if (value.type() == KsVariant::Invalid) {
    if (exists) m_keyValues.erase(place);
  } else if (exists) {
    place->value = value;
  } else {
    m_keyValues.insert(place, KeyValue {key, value});
  }
  // Forcing re-chooses the interval, because the new key may split or replace it.
  recalculateCurrentInterval(true);
}

// The loop time is read back through currentLoopTime, which setCurrentTime has already updated.
void KsVariantAnimation::updateCurrentTime(int) { recalculateCurrentInterval(false); }

KsVariant KsVariantAnimation::interpolated(const KsVariant& from, const KsVariant& to, double progress) const {
  return m_interpolator(from, to, progress);
}

void KsVariantAnimation::recalculateCurrentInterval(bool force) {
  const bool hasDefault = m_defaultStartEndValue.type() != KsVariant::Invalid;
  // Fewer than two values, counting the default start and end value, leave nothing to blend.
  // Passing this check means chooseInterval always has at least one key.
  if (m_keyValues.size() + (hasDefault ? 1 : 0) < 2) return;
  // A zero duration counts as the end.
  const double time = duration() == 0 ? 1.0 : static_cast<double>(currentLoopTime()) / duration();
  const double progress = m_easingCurve.valueForProgress(time);
  // The interval is re-chosen only when forced or when progress has crossed one of its keys that
  // lies inside 0 to 1.
  if (force || (m_start.key > 0 && progress < m_start.key) || (m_end.key < 1 && progress > m_end.key)) {
    chooseInterval(progress);
  }
  const double span = m_end.key - m_start.key;
  // Example: keys 0.5 = 10.0 and 1.0 = 20.0 at progress 0.75 give local 0.5 and the value 15.0.
  // Equal keys give local 0.
  const double local = span != 0.0 ? (progress - m_start.key) / span : 0.0;
  m_currentValue = interpolated(m_start.value, m_end.value, local);
  updateCurrentValue(m_currentValue);
}

void KsVariantAnimation::chooseInterval(double progress) {
  // The first key at or above the progress.
  const auto found = std::lower_bound(m_keyValues.begin(), m_keyValues.end(), progress,
                                      [](const KeyValue& entry, double p) { return entry.key < p; });
  // Progress at or below the first key pairs that key with the next one if it sits at 0, otherwise
  // with the default value at 0. Example: keys 0.25 and 0.75 at progress 0.1 blend from the
  // default toward the 0.25 key.
  if (found == m_keyValues.begin()) {
    if (found->key == 0.0 && m_keyValues.size() >= 2) {
      m_start = *found;
      m_end = *(found + 1);
    } else {
      m_start = KeyValue {0.0, m_defaultStartEndValue};
      m_end = *found;
    }
  } else if (found == m_keyValues.end()) {
    if (m_keyValues.back().key == 1.0 && m_keyValues.size() >= 2) {
      m_start = *(found - 2);
      m_end = *(found - 1);
    } else {
      // Progress above every key blends the last key toward the default value at 1.
      m_start = m_keyValues.back();
      m_end = KeyValue {1.0, m_defaultStartEndValue};
    }
  } else {
    // Otherwise the keys on either side are used: progress 0.5 falls between 0.25 and 0.75.
    m_start = *(found - 1);
    m_end = *found;
  }
  // The interpolator follows the interval, so a pair of different types yields invalid values.
  m_interpolator = InterpolatorFor(m_start.value, m_end.value);
}
