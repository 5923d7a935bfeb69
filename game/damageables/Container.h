#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/damageables/DamageableBase.h"
#include "game/damageables/ShatteringSettings.h"
#include "platform/core/GameObject.h"

namespace tarvo::Vantor::Gameplay {

// A container cleared by rockets in three stages, by hit count: the first hit shatters it in
// place (both halves still block), the second knocks away the half on the side it struck, the
// third the other half. An explosion scatters everything at once. Its damage never plays the
// ObstacleDestroyed haptics through death nor raises the obstacle-destroyed events.
class Container final : public DamageableBase {
 public:
  // Each coordinate of the in-place jitter of the first hit is drawn from [-this, this].
  static constexpr float SHATTER_JITTER = 0.025f;

  Gameplay::DamageableType DamageableType() const override {
    return Gameplay::DamageableType::Container;
  }

  // The base damage steps without the death feedback.
  void TakeDamage(int damage) override;
  // Counts the hit, takes the damage, then plays the stage of the new count; returns whether
  // the container is dead. `contactPoint` (world space) picks the half on the second hit.
  bool RocketHit(int damage, const glm::vec3& contactPoint) override;
  // Takes the damage and scatters both halves away from the blast, whatever the stage.
  void TNTExploded(int damage, const glm::vec3& explosionPoint, float force,
                   float spinForce) override;

  // Signed angle in degrees, in (-180, 180], from `forward` to `v` about `up`; positive turns
  // right (clockwise seen from above). 0 when either vector is (nearly) zero.
  static float FindDirection(const glm::vec3& forward, const glm::vec3& v,
                             const glm::vec3& up = glm::vec3(0.0f, 1.0f, 0.0f));

  std::int32_t RocketHitCount() const { return rocketHitCount; }
  // Which half the second hit knocked away: true for the left.
  bool LeftPartHit() const { return leftPartHit; }

  static void Reflect(platform::content::TypeBuilder<Container>& b);

  // Set in the editor.
  platform::Ref<platform::GameObject> model;
  platform::Ref<platform::GameObject> fragmentRoot;
  std::vector<platform::Ref<platform::Rigidbody>> leftRigidbodies;
  std::vector<platform::Ref<platform::Rigidbody>> rightRigidbodies;
  // Objects carrying the blocking colliders of the two halves.
  platform::Ref<platform::GameObject> leftCollider;
  platform::Ref<platform::GameObject> rightCollider;
  std::shared_ptr<ShatteringSettings> shatteringSettings;

 private:
  // The intact model gives way to the fragments, placed where it stood.
  void ShowFragments();
  void ShatterInPlace();
  void KnockAwayStruckHalf(const glm::vec3& contactPoint);
  void KnockAwayOtherHalf();
  void Scatter(const std::vector<platform::Ref<platform::Rigidbody>>& bodies) const;
  void Freeze();

  std::int32_t rocketHitCount = 0;
  bool leftPartHit = false;
};

}  // namespace tarvo::Vantor::Gameplay
