/*
 * Carries a rocket from pickup to destruction, with its state deciding what a trigger contact
 * means. Contact with the player's vicinity checker hands an uncollected rocket to the current
 * player, and SetCollected then arms it for the stack. LaunchInDirection turns it into a free body
 * with a fixed starting velocity, and Update spins it and limits the flight time. Stacked and
 * flying rockets both deal damage through HitObstacle, which ends in Kill.
 */
#include "game/player/Rocket.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "commons/init/Errors.h"
#include "commons/player/PlayerEntity.h"
#include "game/gameplay/GameLayers.h"
#include "game/gameplay/IDamageable.h"
#include "game/init/Feedback.h"
#include "game/player/RocketEvents.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"
#include "platform/time/Time.h"

namespace tarvo::Vantor::Gameplay {

namespace {

// Other layers never cause a hit, whether the rocket is stacked or flying.
bool IsObstacleLayer(int layer) {
  return layer == GameLayers::CONTAINER || layer == GameLayers::DESTROYABLE;
}

// An unset reference is skipped, so a rocket may go without either particle object.
void SwitchObject(const platform::Ref<platform::GameObject>& object, bool active) {
  if (platform::GameObject* go = object.Get()) go->SetActive(active);
}

void SwitchCollider(const platform::Ref<platform::Collider>& collider, bool enabled) {
  if (platform::Collider* c = collider.Get()) c->SetEnabled(enabled);
}

}  // namespace

void Rocket::Settings::Reflect(platform::content::TypeBuilder<Settings>& b) {
  b.Field("damageAmount", &Settings::damageAmount);
  b.Field("placeDuration", &Settings::placeDuration);
  b.Field("launchSpeed", &Settings::launchSpeed);
  b.Field("flyDuration", &Settings::flyDuration);
  b.Field("rotationDirection", &Settings::rotationDirection);
  b.Field("rotationSpeed", &Settings::rotationSpeed);
  b.Field("height", &Settings::height);
}

void Rocket::Reflect(platform::content::TypeBuilder<Rocket>& b) {
  b.Field("collectionCollider", &Rocket::collectionCollider);
  b.Field("hitCollider", &Rocket::hitCollider);
  b.Field("rocketModel", &Rocket::rocketModel);
  b.Field("collectedParticle", &Rocket::collectedParticle);
  b.Field("launchedParticle", &Rocket::launchedParticle);
  b.Field("settings", &Rocket::settings);
}

// SetCollected and LaunchInDirection use rb without a check, so a Rigidbody has to be present. If
// both collider fields name the same collider it stays enabled, as the rocket could not be picked
// up otherwise.
void Rocket::Awake() {
  rb = platform::Ref<platform::Rigidbody>(GetComponent<platform::Rigidbody>());
  state = State::Uncollected;
  // The hit collider only matters once the rocket is stacked.
  if (hitCollider.Get() != collectionCollider.Get()) SwitchCollider(hitCollider, false);
}

// Replaces the whole record, damage and flight time included, not just the values that differ.
void Rocket::Initialize(const Settings& settings_) {
  settings = settings_;
}

void Rocket::SetCollected(HitCallback onHitObstacle_) {
  onHitObstacle = std::move(onHitObstacle_);
  // Off before on: when one collider fills both roles, this order leaves it enabled.
  SwitchCollider(collectionCollider, false);
  SwitchCollider(hitCollider, true);
  // While stacked, the rocket is placed by tweens and its parent, not by physics.
  rb->SetKinematic(true);
  state = State::Collected;
  SwitchObject(collectedParticle, true);
}

void Rocket::StopTweens() {
  // With no tween system there is nothing left to stop, so null is accepted here.
  if (platform::Tweens* tweens = platform::Tweens::TryGet()) {
    tweens->Stop(moveTween);
    tweens->Stop(rotationTween);
  }
}

void Rocket::MoveToLocalPosition(const glm::vec3& localPosition) {
  // A rocket can be given a new slot while still moving to the last one; two running tweens would
  // fight over the same transform.
  StopTweens();
  auto& tweens = platform::Tweens::Get();
  moveTween = tweens.MoveLocal(transform(), localPosition, settings.PlaceDuration());
  rotationTween =
      tweens.RotateLocal(transform(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), settings.PlaceDuration());
}

void Rocket::LaunchInDirection(const glm::vec3& obstacleHitPosition, std::int32_t targetID_) {
  targetID = targetID_;
  state = State::Flying;
  // A placement tween still running would keep pulling the rocket back to its slot against the
  // velocity set below.
  StopTweens();
  SwitchObject(launchedParticle, true);
  SwitchObject(collectedParticle, false);
  rb->SetUseGravity(false);
  rb->SetKinematic(false);
  // Only the direction depends on the hit position, not the speed. From (0, 0, 0) towards (0, 0,
  // 10) at launch speed 20, the velocity is (0, 0, 20).
  rb->SetVelocity(platform::math::Normalize(obstacleHitPosition - transform().position()) *
                  settings.LaunchSpeed());
}

void Rocket::Kill() {
  StopTweens();
  // The object lives on until the end of the frame; in this state further triggers and updates do
  // nothing.
  state = State::Killed;
  platform::Engine::Current().Destroy(gameObject());
}

void Rocket::Update() {
  if (state != State::Flying) return;
  const float dt = platform::Time::DeltaTime();
  flyTimeElapsed += dt;
  // The turn is multiplied on the right, so it is about the model's own axis. At 360 degrees per
  // second, a frame of 0.02 seconds adds 7.2 degrees.
  if (platform::Transform* model = rocketModel.Get())
    model->SetLocalRotation(
        model->localRotation() *
        platform::math::AngleAxis(dt * settings.RotationSpeed(), settings.RotationDirection()));
  // The total has to exceed the limit: with a duration of 2, a rocket at exactly 2.0 seconds flies
  // one more frame.
  if (flyTimeElapsed > settings.FlyDuration()) Kill();
}

void Rocket::OnTriggerEnter(platform::Collider& other) {
  const int layer = other.gameObject().layer();
  switch (state) {
    case State::Uncollected:
      if (layer == GameLayers::PLAYER_VICINITY_CHECKER) {
        // The cast also yields null when there is no current player, so that case throws the same
        // error.
        auto* handler = dynamic_cast<ICollectionHandler*>(Commons::Player::PlayerEntity::Current());
        if (handler == nullptr)
          throw Commons::InvalidCastError("the current player entity cannot collect rockets");
        handler->CollectMe(*this);
      }
      break;
    case State::Collected:
      if (IsObstacleLayer(layer)) HitObstacle(other, true);
      break;
    case State::Flying:
      // For the first 0.3 seconds only the target counts: another container entered at 0.2 seconds
      // is ignored, one entered at 0.4 is hit.
      if (IsObstacleLayer(layer) &&
          (other.gameObject().GetInstanceID() == targetID || flyTimeElapsed > TARGET_LOCK_DURATION))
        HitObstacle(other, false);
      break;
    case State::Killed:
      break;
  }
}

void Rocket::HitObstacle(platform::Collider& other, bool fromStack) {
  const glm::vec3 contact = other.ClosestPoint(transform().position());
  auto* damageable = other.gameObject().GetComponentInParent<IDamageable>();
  if (damageable == nullptr)
    throw std::runtime_error("obstacle collider on '" + other.gameObject().name() + "' (layer " +
                             std::to_string(other.gameObject().layer()) +
                             ") has no IDamageable on itself or an ancestor");
  // Read first: the hit may finish the obstacle.
  const Gameplay::DamageableType type = damageable->DamageableType();
  damageable->RocketHit(settings.DamageAmount(), contact);
  RocketEvents::TriggerRocketHit(type);
  // The callback gets the rocket before Kill, while its state is still Collected. The contact
  // point is a local copy, so the particle can be placed after Kill too.
  if (fromStack) {
    if (onHitObstacle) onHitObstacle(*this);
    Kill();
    Init::PlayParticle(contact, ParticleType::RocketHitObstacle);
  } else {
    Init::PlayParticle(contact, ParticleType::RocketHitObstacle);
    Kill();
  }
}

}  // namespace tarvo::Vantor::Gameplay
