#pragma once

namespace tarvo::Commons::Utility {

// Linear interpolation and easing curves on a percent in [0, 1] (not clamped).
class Lerp {
 public:
  using Easing = float (*)(float percent);

  // start + (end - start) * percent.
  static float Classic(float start, float end, float percent);
  // start + (end - start) * easing(percent); a null easing logs through DebugWrapper
  // (development builds) and gives start.
  static float Extended(float start, float end, float percent, Easing easing);

  static float SinOut(float percent);        // sin(percent * pi / 2)
  static float SinIn(float percent);         // 1 - cos(percent * pi / 2)
  static float QuadraticIn(float percent);   // percent^2
  static float SmoothStep(float percent);    // percent^2 (3 - 2 percent)
  static float SmootherStep(float percent);  // percent^3 (percent (6 percent - 15) + 10)
};

}  // namespace tarvo::Commons::Utility
