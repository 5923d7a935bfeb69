#pragma once

#include <glm/glm.hpp>

namespace tarvo::Vantor::Gameplay {

// Float draws on top of the shared random source (Commons MathUtility), so that a seeded run
// repeats its obstacle scatter exactly.

// Uniform in [min, max], both ends included.
float RandomRange(float min, float max);
// Uniform on the unit sphere.
glm::vec3 RandomOnUnitSphere();

}  // namespace tarvo::Vantor::Gameplay
