/*
 * Maps animation progress through a curve chosen by type number. The linear and quadratic types
 * are plain functions; the elastic, back and bounce types hold a parameter object whose value is
 * the progress unchanged. valueForProgress tries the function, then the parameters, then returns
 * the clamped progress. Copying clones the parameter object, so no two curves share one.
 */
#include "animation/EasingCurve.h"

#include <algorithm>

// The parameters of the elastic, back and bounce curves, and of any curve chosen after one of
// them: the value is the progress itself.
class EasingParameters {
 public:
  // The offset of a type within its group of four: InBack + 2 is the in-out back curve.
  enum SubType { In = 0, Out = 1, InOut = 2, OutIn = 3 };
  // Marks a parameter that setType has no old value for.
  static constexpr double kUnset = -1.0;

  explicit EasingParameters(int subType) : m_subType(subType) {}
  virtual ~EasingParameters() = default;
  virtual double value(double progress) const { return progress; }
  virtual std::unique_ptr<EasingParameters> clone() const { return std::make_unique<EasingParameters>(*this); }

  int subType() const { return m_subType; }
  double period = 0.3;
  double amplitude = 1.0;
  double overshoot = 1.70158;

 private:
  int m_subType;
};

namespace {

class ElasticParameters : public EasingParameters {
 public:
  using EasingParameters::EasingParameters;
  // Carries period and amplitude; overshoot starts at its default.
  std::unique_ptr<EasingParameters> clone() const override {
    auto copy = std::make_unique<ElasticParameters>(subType());
    copy->period = period;
    copy->amplitude = amplitude;
    return copy;
  }
};

class BackParameters : public EasingParameters {
 public:
  using EasingParameters::EasingParameters;
  // Carries overshoot; period and amplitude start at their defaults.
  std::unique_ptr<EasingParameters> clone() const override {
    auto copy = std::make_unique<BackParameters>(subType());
    copy->overshoot = overshoot;
    return copy;
  }
};

class BounceParameters : public EasingParameters {
 public:
  using EasingParameters::EasingParameters;
  // Carries amplitude; period and overshoot start at their defaults.
  std::unique_ptr<EasingParameters> clone() const override {
    auto copy = std::make_unique<BounceParameters>(subType());
    copy->amplitude = amplitude;
    return copy;
  }
};

double LinearCurve(double t) { return t; }

double InQuadCurve(double t) { return t * t; }

// Example: 0.5 gives 0.75.
double OutQuadCurve(double t) { return -t * (t - 2); }

double InOutQuadCurve(double t) {
  // The first half squeezes the in curve into 0 to 0.5 and the second half the out curve into 0.5
  // to 1: 0.25 gives 0.125, 0.75 gives 0.875.
  const double a = 2 * t;
  if (a < 1) return a * a / 2;
  return -((a - 1) * (a - 3) - 1) / 2;
}

double OutInQuadCurve(double t) {
  const double a = 2 * t;
  // 0.25 gives 0.375 and 0.75 gives 0.625.
  if (t < 0.5) return -a * (a - 2) / 2;
  return (a - 1) * (a - 1) / 2 + 0.5;
}

// Types 29 to 40: the elastic, back and bounce groups.
bool HasParameters(int type) { return type >= EasingCurve::InElastic && type <= EasingCurve::InBounce + 3; }

std::unique_ptr<EasingParameters> ParametersFor(int type) {
  if (type >= EasingCurve::InElastic && type < EasingCurve::InBack) {
    return std::make_unique<ElasticParameters>(type - EasingCurve::InElastic);
  }
  if (type >= EasingCurve::InBack && type < EasingCurve::InBounce) {
    return std::make_unique<BackParameters>(type - EasingCurve::InBack);
  }
  if (type >= EasingCurve::InBounce && type <= EasingCurve::InBounce + 3) {
    return std::make_unique<BounceParameters>(type - EasingCurve::InBounce);
  }
  // Any other type gets the base object, whose value is the progress. This happens when an older
  // curve's parameters are carried over.
  return std::make_unique<EasingParameters>(EasingParameters::In);
}

EasingCurve::Function FunctionFor(int type) {
  switch (type) {
    case EasingCurve::Linear:
      return &LinearCurve;
    case EasingCurve::InQuad:
      return &InQuadCurve;
    case EasingCurve::OutQuad:
      return &OutQuadCurve;
    case EasingCurve::InOutQuad:
      return &InOutQuadCurve;
    case EasingCurve::OutInQuad:
      return &OutInQuadCurve;
    default:
      // An unknown type gets no function, so valueForProgress falls back to the parameters when
      // present, else the clamped progress.
      return nullptr;
  }
}

}  // namespace

// m_type starts as Linear, so setType(Linear) returns at once and the linear function set here
// stays.
EasingCurve::EasingCurve(int type) : m_function(&LinearCurve) { setType(type); }

EasingCurve::EasingCurve(const EasingCurve& other)
    : m_type(other.m_type),
      m_function(other.m_function),
      m_parameters(other.m_parameters != nullptr ? other.m_parameters->clone() : nullptr) {}

EasingCurve& EasingCurve::operator=(const EasingCurve& other) {
  if (this == &other) return *this;
  m_type = other.m_type;
  m_function = other.m_function;
  m_parameters = other.m_parameters != nullptr ? other.m_parameters->clone() : nullptr;
  return *this;
}

EasingCurve::~EasingCurve() = default;

double EasingCurve::valueForProgress(double progress) const {
  // Progress 1.4 becomes 1.0 and -0.2 becomes 0.
  const double t = std::min(std::max(progress, 0.0), 1.0);
  if (m_function != nullptr) return m_function(t);
  if (m_parameters != nullptr) return m_parameters->value(t);
  return t;
}

void EasingCurve::setType(int type) {
  if (type == m_type) return;
  double period = EasingParameters::kUnset;
  double amplitude = EasingParameters::kUnset;
  double overshoot = EasingParameters::kUnset;
  // Old parameters carry their values into the new object. None of the defaults is kUnset, so once
  // a curve has parameters every later type gets parameters too. Example: InElastic then InQuad
  // leaves InQuad with a base parameter object and no function, so it runs linearly.
  if (m_parameters != nullptr) {
    period = m_parameters->period;
    amplitude = m_parameters->amplitude;
    overshoot = m_parameters->overshoot;
    m_parameters.reset();
  }
  const bool keepsParameters = period != EasingParameters::kUnset || amplitude != EasingParameters::kUnset ||
                               overshoot != EasingParameters::kUnset;
  if (HasParameters(type) || keepsParameters) {
    m_parameters = ParametersFor(type);
    if (period != EasingParameters::kUnset) m_parameters->period = period;
    if (amplitude != EasingParameters::kUnset) m_parameters->amplitude = amplitude;
    if (overshoot != EasingParameters::kUnset) m_parameters->overshoot = overshoot;
    // Clearing the function makes valueForProgress use the parameters.
    m_function = nullptr;
  } else if (type != Custom) {
    m_function = FunctionFor(type);
  }
  m_type = type;
}
