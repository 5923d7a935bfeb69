#pragma once

#include <glm/glm.hpp>

namespace platform {
class Rigidbody;
}

namespace tarvo::Vantor::Gameplay {

// The random upward share of a push direction is drawn from [min, max].
inline constexpr float EXPLOSION_PUSH_MIN_UPWARD = 0.3f;
inline constexpr float EXPLOSION_PUSH_MAX_UPWARD = 1.0f;

// The direction that an explosion at `explosionPoint` pushes a body at `bodyPosition`: away from
// the blast across the ground (the explosion's own height is ignored, the body's is kept), tilted
// up by a random share; unit length. A body straight above or below the blast goes straight up.
glm::vec3 ExplosionPushDirection(const glm::vec3& bodyPosition, const glm::vec3& explosionPoint);

// The same tilt applied to any offset from the blast (the stone's fragments use the full 3-D
// difference): offset normalised, its height replaced by a random share, normalised again.
glm::vec3 PushDirectionFromOffset(const glm::vec3& offset);

// A velocity change of direction × force and an angular acceleration of direction × spinForce.
void AddExplosionPush(platform::Rigidbody& body, const glm::vec3& direction, float force,
                      float spinForce);

}  // namespace tarvo::Vantor::Gameplay
