#pragma once
// An animation of a value: the current time becomes a progress between 0 and 1, the easing curve
// reshapes it, the progress picks the two key values around it, and an interpolator chosen by the
// value's type blends them. Subclasses take each new value (updateCurrentValue). Values of two
// different types, or of a type with no interpolator, blend to an invalid value. Lives on the
// user-interface thread.

#include <vector>

#include "animation/EasingCurve.h"
#include "animation/KsAbstractAnimation.h"
#include "core/KsVariant.h"

class KsVariantAnimation : public KsAbstractAnimation {
 public:
  struct KeyValue {
    double key;
    KsVariant value;
  };
  static constexpr int kDefaultDuration = 250;

  static const ClassRecord* staticClassRecord();

  explicit KsVariantAnimation(KsObject* parent = nullptr);
  const ClassRecord* classRecord() const override;

  // Keys outside 0 to 1 are ignored; a value for a key already set replaces it, and an invalid one
  // removes the key.
  void setKeyValueAt(double key, const KsVariant& value);
  void setStartValue(const KsVariant& value) { setKeyValueAt(0.0, value); }
  void setEndValue(const KsVariant& value) { setKeyValueAt(1.0, value); }
  // In ascending key order.
  const std::vector<KeyValue>& keyValues() const { return m_keyValues; }
  void setEasingCurve(const EasingCurve& curve) { m_easingCurve = curve; }
  const EasingCurve& easingCurve() const { return m_easingCurve; }
  const KsVariant& currentValue() const { return m_currentValue; }

 protected:
  void updateCurrentTime(int currentLoopTime) override;
  // Takes each new value.
  virtual void updateCurrentValue(const KsVariant& value) = 0;
  virtual KsVariant interpolated(const KsVariant& from, const KsVariant& to, double progress) const;

 private:
  using Interpolator = KsVariant (*)(const KsVariant& from, const KsVariant& to, double progress);

  void recalculateCurrentInterval(bool force);
  void chooseInterval(double progress);

  KsVariant m_currentValue;
  KsVariant m_defaultStartEndValue;  // nothing sets it
  KeyValue m_start {0.0, KsVariant()};
  KeyValue m_end {0.0, KsVariant()};
  EasingCurve m_easingCurve;
  std::vector<KeyValue> m_keyValues;
  Interpolator m_interpolator;
};
