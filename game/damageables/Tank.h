#pragma once

#include <vector>

#include "game/damageables/DamageableBase.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace tarvo::Vantor::Gameplay {

// The toughest obstacle. While the player is near, its turret turns to face along the
// player-to-tank direction; rocket hits at 2 and 1 hit points left show the burn mark nearest
// each hit, and the last one swaps in the damaged model and throws its parts up. An explosion
// that kills it pushes it whole instead.
class Tank final : public DamageableBase {
 public:
  Gameplay::DamageableType DamageableType() const override {
    return Gameplay::DamageableType::Tank;
  }

  // Takes the damage, then by the hit points left: 0 blows the tank up (also on later hits of a
  // dead tank), 1 or 2 shows the burn mark nearest `contactPoint` (world space) if one is left.
  // Returns whether the tank is dead.
  bool RocketHit(int damage, const glm::vec3& contactPoint) override;
  // Takes the damage; a tank that is now dead gets the explosion push on its own body.
  void TNTExploded(int damage, const glm::vec3& explosionPoint, float force,
                   float spinForce) override;

  // Takes the burn mark nearest to `contactPoint` out of the list (the first of equally near
  // ones) and returns it; nullptr when none is left.
  platform::GameObject* GetClosestBurnMark(const glm::vec3& contactPoint);
  // Intact model hidden, damaged model shown, the tank's body kinematic, and each damaged part
  // thrown up with a random spin.
  void PlayBlowUpSequence();
  // The explosion push on the tank's own body.
  void AddForceAndSpin(const glm::vec3& explosionPoint, float force, float spinForce);

  static void Reflect(platform::content::TypeBuilder<Tank>& b);

  // Set in the editor.
  platform::Ref<platform::Transform> topPartToRotate;
  // Share of the remaining turn closed per second (spherical interpolation factor).
  float rotationSpeed = 0.0f;
  // World units; the turret turns only while the player is closer.
  float minimumPlayerDistanceToStartRotating = 0.0f;
  // Upward velocity change of each damaged part, world units per second.
  float blowUpForce = 0.0f;
  // Angular acceleration of each damaged part, radians per second squared.
  float blowUpSpinForce = 0.0f;
  platform::Ref<platform::GameObject> tankModel;
  // Hidden until the blow-up.
  platform::Ref<platform::GameObject> damagedTankModel;
  std::vector<platform::Ref<platform::Rigidbody>> damagedTankRigidbodies;
  // Hidden marks on the hull; each is shown once and leaves the list.
  std::vector<platform::Ref<platform::GameObject>> burnMarks;

 protected:
  // Hit points and the current player's transform (the player is made if it does not exist).
  void Awake() override;
  // Dead: the base removal. Alive: the turret turn.
  void Update() override;

 private:
  void TurnTurret(float deltaTime);

  platform::Ref<platform::Transform> player;
};

}  // namespace tarvo::Vantor::Gameplay
