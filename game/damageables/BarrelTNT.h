#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/damageables/DamageableBase.h"
#include "platform/physics/PhysicsTypes.h"

namespace tarvo::Vantor::Gameplay {

// An explosive barrel: dies and explodes in the same damage step, damaging and pushing the
// obstacles of the affected types around it, and is removed at the end of that frame. Barrels
// within each other's reach explode in a chain, each once.
class BarrelTNT final : public DamageableBase {
 public:
  // What an explosion does to an obstacle of one type.
  class ExplosionForceHolder {
   public:
    ExplosionForceHolder() = default;
    ExplosionForceHolder(Gameplay::DamageableType type, std::int32_t explosionDamage,
                         float explosionForce, float explosionSpinForce)
        : type(type),
          explosionDamage(explosionDamage),
          explosionForce(explosionForce),
          explosionSpinForce(explosionSpinForce) {}

    Gameplay::DamageableType Type() const { return type; }
    std::int32_t ExplosionDamage() const { return explosionDamage; }
    // Velocity change, world units per second.
    float ExplosionForce() const { return explosionForce; }
    // Angular acceleration, radians per second squared.
    float ExplosionSpinForce() const { return explosionSpinForce; }

    static void Reflect(platform::content::TypeBuilder<ExplosionForceHolder>& b);

   private:
    Gameplay::DamageableType type = Gameplay::DamageableType::Stone;
    std::int32_t explosionDamage = 1;
    float explosionForce = 0.0f;
    float explosionSpinForce = 0.0f;
  };

  // Colliders one explosion can reach; more in its radius are left out, and the first
  // explosion of a game that fills its query says so in the log.
  static constexpr std::size_t MAX_EXPLOSION_COLLIDERS = 64;

  Gameplay::DamageableType DamageableType() const override {
    return Gameplay::DamageableType::BarrelTNT;
  }

  // The base damage step; a barrel that dies explodes and is destroyed at the end of the frame.
  void TakeDamage(int damage) override;
  // Returns whether the barrel has exploded; the contact point is not used.
  bool RocketHit(int damage, const glm::vec3& contactPoint) override;
  // Damage (which may explode this barrel too), then a push of the barrel's own body away from
  // the blast.
  void TNTExploded(int damage, const glm::vec3& explosionPoint, float force,
                   float spinForce) override;

  bool Exploded() const { return exploded; }

  static void Reflect(platform::content::TypeBuilder<BarrelTNT>& b);

  // Radius of the explosion query, world units.
  float explosionRadius = 2.0f;
  // Physics layers the explosion query sees.
  platform::LayerMask explosionLayer = 0;
  // Obstacle types the explosion acts on; colliders of other types in reach are passed over.
  std::vector<Gameplay::DamageableType> effectedDamageableTypes;
  // Damage and push per type; the first row of a type counts.
  std::vector<ExplosionForceHolder> explosionForces;

 protected:
  // A barrel never lingers dead: it is removed in the frame it explodes.
  void Update() override {}

 private:
  // Plays the explosion's effects and acts on every affected obstacle in reach. Throws
  // ArgumentNullError ("Damageable is null...", "Explosion force is null.") for level data that
  // puts a collider without an obstacle, or an affected type without a force row, in reach.
  void Explode();
  bool Affects(Gameplay::DamageableType type) const;
  const ExplosionForceHolder* FindForce(Gameplay::DamageableType type) const;

  bool exploded = false;
  // Filled by each explosion query; a barrel that explodes inside another's pass has its own.
  std::array<platform::Collider*, MAX_EXPLOSION_COLLIDERS> overlapResults{};
};

}  // namespace tarvo::Vantor::Gameplay
