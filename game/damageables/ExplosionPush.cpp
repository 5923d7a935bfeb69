/*
 * Turns a blast position into a randomly tilted unit direction and applies it to a body as a push
 * and a spin.
 */
#include "game/damageables/ExplosionPush.h"

#include "game/damageables/ObstacleRandom.h"
#include "platform/core/MathUtil.h"
#include "platform/physics/Rigidbody.h"

namespace tarvo::Vantor::Gameplay {

glm::vec3 ExplosionPushDirection(const glm::vec3& bodyPosition, const glm::vec3& explosionPoint) {
  return PushDirectionFromOffset(
      {bodyPosition.x - explosionPoint.x, bodyPosition.y, bodyPosition.z - explosionPoint.z});
}

glm::vec3 PushDirectionFromOffset(const glm::vec3& offset) {
  const glm::vec3 away = platform::math::Normalize(offset);
  // Offset (3, 0, 4) normalises to (0.6, 0, 0.8); with a draw of 0.5 the result is about (0.54,
  // 0.45, 0.72). Larger draws give a steeper push.
  const float upward = RandomRange(EXPLOSION_PUSH_MIN_UPWARD, EXPLOSION_PUSH_MAX_UPWARD);
  return platform::math::Normalize({away.x, upward, away.z});
}

void AddExplosionPush(platform::Rigidbody& body, const glm::vec3& direction, float force,
                      float spinForce) {
  body.AddForce(direction * force, platform::ForceMode::VelocityChange);
  body.AddTorque(direction * spinForce, platform::ForceMode::Acceleration);
}

}  // namespace tarvo::Vantor::Gameplay
