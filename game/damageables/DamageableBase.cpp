/*
 * Carries an obstacle from its first hit point to its removal. Awake fills the hit points,
 * ApplyDamage lowers them and marks death, and Update then runs a clock that ends in destroying
 * the scene object. TakeDamage wraps ApplyDamage with haptics and events, so a derived class can
 * call the inner step alone to die silently. Collisions with the player are handled apart from
 * this life cycle.
 */
#include "game/damageables/DamageableBase.h"

#include "commons/init/Errors.h"
#include "commons/player/PlayerEntity.h"
#include "game/damageables/DamageableEvents.h"
#include "game/gameplay/GameLayers.h"
#include "game/gameplay/GameplayEvents.h"
#include "game/init/Feedback.h"
#include "game/player/VantorPlayerEntity.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/time/Time.h"

namespace tarvo::Vantor::Gameplay {

void DamageableBase::Settings::Reflect(platform::content::TypeBuilder<Settings>& b) {
  b.Field("hp", &Settings::hp);
  b.Field("destroyDuration", &Settings::destroyDuration);
}

void DamageableBase::Reflect(platform::content::TypeBuilder<DamageableBase>& b) {
  // The constructor is protected, so only derived obstacles can be created.
  b.Abstract();
  b.Field("settings", &DamageableBase::settings);
  b.Field("destroyableCollider", &DamageableBase::destroyableCollider);
  b.Field("rb", &DamageableBase::rb);
}

DamageableBase::DamageableBase() = default;
DamageableBase::~DamageableBase() = default;

void DamageableBase::Awake() {
  currentHP = settings.HP();
}

void DamageableBase::Update() {
  UpdateRemoval(platform::Time::DeltaTime());
}

void DamageableBase::TakeDamage(int damage) {
  // ApplyDamage returns true once per life, so the feedback cannot repeat. Subscribers run with
  // isDead already set, so damage they deal back to this obstacle has no effect.
  if (!ApplyDamage(damage)) return;
  Init::PlayHaptic(HapticEvent::ObstacleDestroyed);
  GameplayEvents::TriggerObstacleDestroyed();
  DamageableEvents::TriggerObstacleDestroyed(DamageableType());
}

bool DamageableBase::ApplyDamage(int damage) {
  if (isDead) return false;
  currentHP -= damage;
  // Overkill is cut off: 3 hit points less 5 damage gives -2, stored as 0, which the next test
  // takes as death.
  if (currentHP < 0) currentHP = 0;
  if (currentHP != 0) return false;
  timeElapsedSinceDied = 0.0f;
  isDead = true;
  if (platform::Collider* collider = destroyableCollider.Get()) collider->SetEnabled(false);
  return true;
}

void DamageableBase::UpdateRemoval(float deltaTime) {
  if (!isDead) return;
  timeElapsedSinceDied += deltaTime;
  // With the default 3 seconds and frames of 0.5 seconds, the sixth update after death removes the
  // object.
  if (timeElapsedSinceDied >= settings.DestroyDuration())
    platform::Engine::Current().Destroy(gameObject());
}

void DamageableBase::OnCollisionEnter(const platform::Collision& collision) {
  if (collision.collider == nullptr ||
      collision.collider->gameObject().layer() != GameLayers::PLAYER_OBSTACLE_COLLIDER)
    return;
  auto* player = dynamic_cast<VantorPlayerEntity*>(Commons::Player::PlayerEntity::Current());
  // The cast also yields null when there is no current player, so that case throws the same error.
  if (player == nullptr)
    throw Commons::InvalidCastError(
        "obstacle '" + gameObject().name() +
        "' touched the player's obstacle collider, but the current player is not a "
        "VantorPlayerEntity");
  player->CollidedWithObstacle();
}

}  // namespace tarvo::Vantor::Gameplay
