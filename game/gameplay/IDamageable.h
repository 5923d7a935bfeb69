#pragma once

#include <glm/glm.hpp>

namespace tarvo::Vantor::Gameplay {

enum class DamageableType {
  Stone = 0,
  BarrelTNT = 1,
  CubicTNT = 2,
  Tank = 3,
  Container = 4,
  PhaseGate = 5
};

// Every obstacle: rockets hit it and exploding barrels push it.
class IDamageable {
 public:
  virtual ~IDamageable() = default;
  virtual Gameplay::DamageableType DamageableType() const = 0;
  // Returns whether this hit finished the obstacle. contactPoint is in world space.
  virtual bool RocketHit(int damage, const glm::vec3& contactPoint) = 0;
  // force and spinForce are impulses the explosion applies to the obstacle's bodies.
  virtual void TNTExploded(int damage, const glm::vec3& explosionPoint, float force,
                           float spinForce) = 0;
};

}  // namespace tarvo::Vantor::Gameplay
