#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "game/gameplay/IDamageable.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tarvo::Vantor::Gameplay {

// The life every obstacle shares: hit points, death, removal a fixed time after death, and the
// rule that touching the player's obstacle collider fails the level (alive or dead, as long as a
// collider of the obstacle's body touches it).
class DamageableBase : public platform::Component, public IDamageable {
 public:
  class Settings {
   public:
    Settings() = default;
    Settings(std::int32_t hp, float destroyDuration) : hp(hp), destroyDuration(destroyDuration) {}

    // Hit points at creation.
    std::int32_t HP() const { return hp; }
    // Seconds of scaled frame time between death and removal of the scene object.
    float DestroyDuration() const { return destroyDuration; }

    static void Reflect(platform::content::TypeBuilder<Settings>& b);

   private:
    std::int32_t hp = 1;
    float destroyDuration = 3.0f;
  };

  ~DamageableBase() override;

  // Does nothing once dead; otherwise lowers the hit points (never below 0) and, when they reach
  // 0, kills the obstacle: its destroyable collider goes off, the ObstacleDestroyed haptics play
  // and the obstacle-destroyed events are raised.
  virtual void TakeDamage(int damage);

  // Hit points left.
  std::int32_t CurrentHP() const { return currentHP; }
  bool IsDead() const { return isDead; }
  // Seconds of scaled frame time since death.
  float TimeElapsedSinceDied() const { return timeElapsedSinceDied; }

  // A contact with a collider on the player's obstacle-collider layer fails the level through
  // the game's player entity; an InvalidCastError when the current player is another kind.
  void OnCollisionEnter(const platform::Collision& collision) final;

  static void Reflect(platform::content::TypeBuilder<DamageableBase>& b);

  // Set in the editor.
  Settings settings;
  // Switched off at death, so rockets and the player pass through.
  platform::Ref<platform::Collider> destroyableCollider;
  platform::Ref<platform::Rigidbody> rb;

 protected:
  DamageableBase();

  // Hit points from the settings.
  void Awake() override;
  // Removes the scene object destroyDuration after death.
  void Update() override;

  // The damage steps without the death feedback; true when this damage killed the obstacle.
  bool ApplyDamage(int damage);
  // Counts time since death and destroys the scene object once destroyDuration has passed.
  void UpdateRemoval(float deltaTime);

  std::int32_t currentHP = 0;
  bool isDead = false;
  float timeElapsedSinceDied = 0.0f;
};

}  // namespace tarvo::Vantor::Gameplay
