/*
 * Runs a tank obstacle through its life: a turret that follows the player while the tank is alive,
 * then removal once it is dead. Awake stores the player's transform, and Update reads it each
 * frame until isDead switches it over to the base removal. Rocket hits and explosions both go
 * through TakeDamage first and then act on the state it leaves, but they end differently: a rocket
 * swaps models and throws the damaged parts, while an explosion pushes the tank's own body.
 */
#include "game/damageables/Tank.h"

#include <algorithm>
#include <limits>

#include "commons/player/PlayerEntity.h"
#include "game/damageables/ExplosionPush.h"
#include "game/damageables/ObstacleRandom.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/MathUtil.h"
#include "platform/time/Time.h"

namespace tarvo::Vantor::Gameplay {

void Tank::Reflect(platform::content::TypeBuilder<Tank>& b) {
  b.Base<DamageableBase>();
  b.Field("topPartToRotate", &Tank::topPartToRotate);
  b.Field("rotationSpeed", &Tank::rotationSpeed);
  b.Field("minimumPlayerDistanceToStartRotating", &Tank::minimumPlayerDistanceToStartRotating);
  b.Field("blowUpForce", &Tank::blowUpForce);
  b.Field("blowUpSpinForce", &Tank::blowUpSpinForce);
  b.Field("tankModel", &Tank::tankModel);
  b.Field("damagedTankModel", &Tank::damagedTankModel);
  b.Field("damagedTankRigidbodies", &Tank::damagedTankRigidbodies);
  b.Field("burnMarks", &Tank::burnMarks);
}

void Tank::Awake() {
  DamageableBase::Awake();
  // The current player is held under a type that need not be a component, hence the cast. If it
  // fails, the reference stays empty and TurnTurret returns early.
  auto* entity = dynamic_cast<platform::Component*>(Commons::Player::PlayerEntity::Current());
  player = entity != nullptr ? platform::Ref<platform::Transform>(entity->transform())
                             : platform::Ref<platform::Transform>();
}

void Tank::Update() {
  const float dt = platform::Time::DeltaTime();
  if (isDead) {
    UpdateRemoval(dt);
    return;
  }
  TurnTurret(dt);
}

void Tank::TurnTurret(float deltaTime) {
  platform::Transform* target = player.Get();
  platform::Transform* turret = topPartToRotate.Get();
  if (target == nullptr || turret == nullptr) return;
  const glm::vec3 tankPosition = transform().position();
  const glm::vec3 playerPosition = target->position();
  // Measured in full 3-D, height included. A player at exactly the minimum distance does not turn
  // the turret.
  if (glm::distance(tankPosition, playerPosition) >= minimumPlayerDistanceToStartRotating) return;
  glm::vec3 away = tankPosition - playerPosition;
  // Dropping the height keeps the turret level. With the tank at (0, 0, 10) and the player at (0,
  // 1, 0), the difference (0, -1, 10) becomes (0, 0, 10).
  away.y = 0.0f;
  const glm::quat facing = platform::math::LookRotation(away, glm::vec3(0.0f, 1.0f, 0.0f));
  // At rotationSpeed 2 and a frame of 0.02 s the factor is 0.04, so 4% of the remaining turn is
  // closed and the motion slows as it nears its goal. The clamp stops a long frame from turning
  // past it.
  turret->SetRotation(platform::math::Slerp(turret->rotation(), facing,
                                            std::clamp(rotationSpeed * deltaTime, 0.0f, 1.0f)));
}

bool Tank::RocketHit(int damage, const glm::vec3& contactPoint) {
  TakeDamage(damage);
  if (currentHP == 0) {
    PlayBlowUpSequence();
  } else if (currentHP == 1 || currentHP == 2) {
    if (platform::GameObject* mark = GetClosestBurnMark(contactPoint)) mark->SetActive(true);
  }
  return isDead;
}

void Tank::TNTExploded(int damage, const glm::vec3& explosionPoint, float force, float spinForce) {
  TakeDamage(damage);
  if (isDead) AddForceAndSpin(explosionPoint, force, spinForce);
}

platform::GameObject* Tank::GetClosestBurnMark(const glm::vec3& contactPoint) {
  // The list size stands for "none found", since no valid index can equal it. It also covers an
  // empty list and one with nothing but empty references.
  std::size_t closest = burnMarks.size();
  float closestDistance = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < burnMarks.size(); ++i) {
    const platform::GameObject* mark = burnMarks[i].Get();
    if (mark == nullptr) continue;
    const float distance = glm::distance(contactPoint, mark->transform().position());
    // The strict comparison keeps the earlier of equal marks: distances 4, 2, 2 give index 1.
    if (distance < closestDistance) {
      closestDistance = distance;
      closest = i;
    }
  }
  if (closest == burnMarks.size()) return nullptr;
  platform::GameObject* mark = burnMarks[closest].Get();
  // The pointer is taken before this, because erasing shifts the later marks down and index
  // `closest` would then name another one.
  burnMarks.erase(burnMarks.begin() + static_cast<std::ptrdiff_t>(closest));
  return mark;
}

void Tank::PlayBlowUpSequence() {
  if (platform::GameObject* intact = tankModel.Get()) intact->SetActive(false);
  if (platform::GameObject* damaged = damagedTankModel.Get()) damaged->SetActive(true);
  if (platform::Rigidbody* body = rb.Get()) body->SetKinematic(true);
  for (const auto& ref : damagedTankRigidbodies) {
    platform::Rigidbody* part = ref.Get();
    if (part == nullptr) continue;
    part->SetUseGravity(true);
    // Forces do not move a kinematic body, so this has to come before the two pushes below.
    part->SetKinematic(false);
    // A velocity change ignores mass, so light and heavy parts leave at the same speed.
    part->AddForce(glm::vec3(0.0f, 1.0f, 0.0f) * blowUpForce, platform::ForceMode::VelocityChange);
    part->AddTorque(RandomOnUnitSphere() * blowUpSpinForce, platform::ForceMode::Acceleration);
  }
}

void Tank::AddForceAndSpin(const glm::vec3& explosionPoint, float force, float spinForce) {
  if (platform::Rigidbody* body = rb.Get())
    AddExplosionPush(*body, ExplosionPushDirection(body->transform().position(), explosionPoint),
                     force, spinForce);
}

}  // namespace tarvo::Vantor::Gameplay
