/*
 * Blends between two floats, either linearly or through an easing curve passed as a function
 * pointer. The curves here map 0 to 0 and 1 to 1, so an eased blend still begins at start and
 * finishes at end.
 */
#include "commons/utility/Lerp.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "commons/utility/DebugWrapper.h"

namespace tarvo::Commons::Utility {

float Lerp::Classic(float start, float end, float percent) {
  // A percent beyond 1 extrapolates: 0 to 10 at 1.5 gives 15.
  return start + (end - start) * percent;
}

float Lerp::Extended(float start, float end, float percent, Easing easing) {
  if (easing == nullptr) {
    DebugWrapper::Log("easing function cannot ve null");
    return start;
  }
  return start + (end - start) * easing(percent);
}

float Lerp::SinOut(float percent) {
  return std::sin(percent * glm::half_pi<float>());
}

float Lerp::SinIn(float percent) {
  return 1.0f - std::cos(percent * glm::half_pi<float>());
}

float Lerp::QuadraticIn(float percent) {
  return percent * percent;
}

float Lerp::SmoothStep(float percent) {
  return percent * percent * (3.0f - 2.0f * percent);
}

float Lerp::SmootherStep(float percent) {
  // Unlike SmoothStep, its second derivative is also zero at both ends, so motion starts and stops
  // more softly. At 0.25 it gives about 0.104, against SmoothStep's 0.156.
  return percent * percent * percent * (percent * (6.0f * percent - 15.0f) + 10.0f);
}

}  // namespace tarvo::Commons::Utility
