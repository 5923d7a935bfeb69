#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace tarvo::Vantor::Gameplay {

// Cubic Bezier curve mathematics on 32-bit floats. Curve parameters clamp to [0, 1].
class Bezier {
 public:
  // More fine parameter steps than this per curve are refused: beyond it a float parameter step
  // stops advancing reliably and the sample arrays would not fit in memory.
  static constexpr int kMaxFineSteps = 1 << 22;

  static glm::vec3 GetPoint(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                            const glm::vec3& p3, float t);
  static glm::vec3 GetFirstDerivative(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                      const glm::vec3& p3, float t);
  // Chord plus half the control polygon: a quick over-estimate of the length for most curves.
  static float GetLengthEstimation(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                   const glm::vec3& p3);

  // Samples the curve every `segmentLength` along a fine polyline of ceil(estimate × accuracy)
  // steps. The six sequences are replaced and end up of equal length; p0 is not emitted, p3 is
  // the last sample. Throws std::length_error when the curve needs more than kMaxFineSteps fine
  // steps, std::runtime_error when float precision makes the walk stall (absurd coordinates).
  static void RenderBezierByLength(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                   const glm::vec3& p3, std::vector<glm::vec3>& points,
                                   std::vector<glm::vec3>& derivatives,
                                   std::vector<glm::vec3>& tangents, std::vector<float>& lengths,
                                   std::vector<glm::vec3>& normals, std::vector<glm::vec3>& radials,
                                   float segmentLength, float accuracy);

  // The same walk, appending to the sequences instead of replacing them; every emitted length
  // gets `lengthOffset` added. Lets a spline collect all its curves without per-curve copies.
  static void AppendBezierByLength(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                   const glm::vec3& p3, std::vector<glm::vec3>& points,
                                   std::vector<glm::vec3>& derivatives,
                                   std::vector<glm::vec3>& tangents, std::vector<float>& lengths,
                                   std::vector<glm::vec3>& normals, std::vector<glm::vec3>& radials,
                                   float segmentLength, float accuracy, float lengthOffset);
};

}  // namespace tarvo::Vantor::Gameplay
