#pragma once
// Drives the shared animation timer by hand: while a FakeAnimationClock lives, the animation
// clock reads a time that only the test moves.

#include "base/WinTypes.h"

namespace animation_testing {

class FakeAnimationClock {
 public:
  FakeAnimationClock();
  ~FakeAnimationClock();
  FakeAnimationClock(const FakeAnimationClock&) = delete;
  FakeAnimationClock& operator=(const FakeAnimationClock&) = delete;

  // Lets the animations that started join the timer, moves the clock on and ticks the timer.
  void advance(int milliseconds);
};

}  // namespace animation_testing
