#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace tarvo::Vantor::Gameplay {

// A spline's rendered samples: the local frames, the same turned into world orientation by the
// render's matrix, and the distance of each sample. Never changed once shared.
struct SplineSamples {
  std::vector<glm::vec3> localPoints, localDerivatives, localTangents, localNormals, localRadials;
  std::vector<glm::vec3> points, derivatives, tangents, normals, radials;
  std::vector<float> distances;
};

// The samples of the tracks rendered last, by control points, loop flag and matrix, so a level
// played again (a retry, the level checks' second ride) shares them instead of sampling its
// track anew. Holds a few tracks at most; a level's samples take a few megabytes. Thread-safe.
class SplineSampleCache {
 public:
  static constexpr std::size_t kCapacity = 4;

  // The samples rendered for exactly these inputs, or nullptr.
  static std::shared_ptr<const SplineSamples> Find(const std::vector<glm::vec3>& points, bool loop,
                                                   const glm::mat3& orientation);
  // Keeps `samples` for these inputs, forgetting the least recently used beyond the capacity.
  static void Keep(const std::vector<glm::vec3>& points, bool loop, const glm::mat3& orientation,
                   std::shared_ptr<const SplineSamples> samples);
  static void Clear();
};

}  // namespace tarvo::Vantor::Gameplay
