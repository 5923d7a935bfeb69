/*
 * Breaks a container apart by rocket hits or by one explosion, treating its pieces as a left and a
 * right half. RocketHit picks a stage from its own counter, separate from the hit points. The
 * stages build on each other: the first puts the pieces in place and holds them, the second frees
 * one half and records which in leftPartHit, and the third reads that flag to free the rest.
 * TNTExploded shares the freeze and the swap of model for fragments, then frees both halves
 * together.
 */
#include "game/damageables/Container.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "game/damageables/ExplosionPush.h"
#include "game/damageables/Fragment.h"
#include "game/damageables/ObstacleRandom.h"
#include "game/init/Feedback.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Vantor::Gameplay {

void Container::Reflect(platform::content::TypeBuilder<Container>& b) {
  b.Base<DamageableBase>();
  b.Field("model", &Container::model);
  b.Field("fragmentRoot", &Container::fragmentRoot);
  b.Field("leftRigidbodies", &Container::leftRigidbodies);
  b.Field("rightRigidbodies", &Container::rightRigidbodies);
  b.Field("leftCollider", &Container::leftCollider);
  b.Field("rightCollider", &Container::rightCollider);
  b.Field("shatteringSettings", &Container::shatteringSettings);
}

void Container::TakeDamage(int damage) {
  ApplyDamage(damage);
}

bool Container::RocketHit(int damage, const glm::vec3& contactPoint) {
  // The stage follows this count, not isDead: with hp 1 and damage 1 the first hit already kills
  // and returns true, yet later hits still play their stages until the base removes the object.
  ++rocketHitCount;
  TakeDamage(damage);
  switch (rocketHitCount) {
    case 1:
      ShatterInPlace();
      break;
    case 2:
      KnockAwayStruckHalf(contactPoint);
      break;
    case 3:
      KnockAwayOtherHalf();
      break;
    default:
      break;
  }
  return isDead;
}

void Container::TNTExploded(int damage, const glm::vec3& explosionPoint, float force,
                            float spinForce) {
  TakeDamage(damage);
  Freeze();
  ShowFragments();
  SetShown(leftCollider.Get(), false);
  SetShown(rightCollider.Get(), false);
  // Each piece gets its own direction, measured after ShowFragments has placed the root, so the
  // pieces burst apart instead of moving as one.
  for (const auto* side : {&leftRigidbodies, &rightRigidbodies})
    for (const auto& ref : *side)
      if (platform::Rigidbody* body = ref.Get())
        ReleaseAndPush(*body, ExplosionPushDirection(body->transform().position(), explosionPoint),
                       force, spinForce);
}

// With forward (0, 0, 1) and v (1, 0, 0) the cosine is 0, so the angle is 90; the cross product
// (0, 1, 0) lies along up, so the result is +90. With v (-1, 0, 0) it is -90.
float Container::FindDirection(const glm::vec3& forward, const glm::vec3& v, const glm::vec3& up) {
  const float lengths = glm::dot(forward, forward) * glm::dot(v, v);
  float angle = 0.0f;
  if (lengths >= 1e-15f) {
    // Rounding can carry the quotient just past 1 or -1, where acos would return NaN.
    const float cosine = std::clamp(glm::dot(forward, v) / std::sqrt(lengths), -1.0f, 1.0f);
    angle = std::acos(cosine) * (180.0f / glm::pi<float>());
  }
  return glm::dot(glm::cross(forward, v), up) >= 0.0f ? angle : -angle;
}

void Container::Freeze() {
  if (platform::Rigidbody* body = rb.Get()) {
    body->SetKinematic(true);
    body->Sleep();
  }
}

void Container::ShowFragments() {
  platform::GameObject* intact = model.Get();
  const glm::quat rotation = intact != nullptr ? intact->transform().rotation() : glm::quat();
  SetShown(intact, false);
  ShowAt(fragmentRoot.Get(), transform().position(), rotation);
}

void Container::ShatterInPlace() {
  Freeze();
  ShowFragments();
  SetShown(leftCollider.Get(), true);
  SetShown(rightCollider.Get(), true);
  for (const auto* side : {&leftRigidbodies, &rightRigidbodies}) {
    for (const auto& ref : *side) {
      platform::Rigidbody* body = ref.Get();
      if (body == nullptr) continue;
      glm::vec3 offset;
      offset.x = RandomRange(-SHATTER_JITTER, SHATTER_JITTER);
      offset.y = RandomRange(-SHATTER_JITTER, SHATTER_JITTER);
      offset.z = RandomRange(-SHATTER_JITTER, SHATTER_JITTER);
      const glm::vec3 moved = body->transform().position() + offset;
      body->transform().SetPosition(moved);
      body->SetPosition(moved);
      // Kinematic pieces hold their place until a later stage or an explosion releases them.
      body->SetKinematic(true);
    }
  }
  Init::PlayHaptic(HapticEvent::ContainerShattered);
}

void Container::KnockAwayStruckHalf(const glm::vec3& contactPoint) {
  const float angle = FindDirection(transform().forward(), contactPoint - transform().position());
  // Positive angles mean the right half was struck. A hit exactly along forward (0) or straight
  // behind (180) falls to the left half.
  if (angle > 0.0f && angle < 180.0f) {
    Scatter(rightRigidbodies);
    SetShown(rightCollider.Get(), false);
    leftPartHit = false;
  } else {
    Scatter(leftRigidbodies);
    SetShown(leftCollider.Get(), false);
    leftPartHit = true;
  }
  Init::PlayHaptic(HapticEvent::ObstacleDestroyed);
}

void Container::KnockAwayOtherHalf() {
  SetShown(leftCollider.Get(), false);
  SetShown(rightCollider.Get(), false);
  Scatter(leftPartHit ? rightRigidbodies : leftRigidbodies);
  Init::PlayHaptic(HapticEvent::ObstacleDestroyed);
}

void Container::Scatter(const std::vector<platform::Ref<platform::Rigidbody>>& bodies) const {
  ScatterRandomly(bodies, shatteringSettings.get());
}

}  // namespace tarvo::Vantor::Gameplay
