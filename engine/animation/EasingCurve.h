#pragma once
// Reshapes an animation's progress (0 to 1). The engine uses the linear curve (type 0) and the
// in-out quadratic one (type 3, the frame item's fades). The elastic, back and bounce types carry
// their parameters but run linearly. Copies are deep. Lives on the user-interface thread.

#include <memory>

class EasingParameters;

class EasingCurve {
 public:
  enum Type {
    Linear = 0,
    InQuad = 1,
    OutQuad = 2,
    InOutQuad = 3,
    OutInQuad = 4,
    InElastic = 29,  // to OutInElastic = 32
    InBack = 33,     // to OutInBack = 36
    InBounce = 37,   // to OutInBounce = 40
    Custom = 45,     // keeps the curve function it had
  };
  using Function = double (*)(double progress);

  explicit EasingCurve(int type = Linear);
  EasingCurve(const EasingCurve& other);
  EasingCurve& operator=(const EasingCurve& other);
  virtual ~EasingCurve();

  // The progress clamped to 0 to 1, then reshaped.
  virtual double valueForProgress(double progress) const;

  int type() const { return m_type; }
  // Nothing when unchanged.
  void setType(int type);

 private:
  int m_type = Linear;
  Function m_function;
  std::unique_ptr<EasingParameters> m_parameters;
};
