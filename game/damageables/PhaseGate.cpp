/*
 * Turns the loss of the last hit points into a collapse: both hit paths take the damage first,
 * then test isDead, swap the intact parts for their fragment sets, push the bodies and raise the
 * alarm. A rocket scatters the bodies at random, while an explosion gives them all one direction.
 * From then on Update hands the same sets to FallenPieces.
 */
#include "game/damageables/PhaseGate.h"

#include <algorithm>

#include "game/damageables/ExplosionPush.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Vantor::Gameplay {

const std::int32_t PhaseGate::Turn = platform::Animator::StringToHash("Turn");

void PhaseGate::Reflect(platform::content::TypeBuilder<PhaseGate>& b) {
  b.Base<DamageableBase>();
  b.Field("alarmParent", &PhaseGate::alarmParent);
  b.Field("enemyAnimators", &PhaseGate::enemyAnimators);
  b.Field("onePieceModels", &PhaseGate::onePieceModels);
  b.Field("fragments", &PhaseGate::fragments);
  b.Field("shatteringSettings", &PhaseGate::shatteringSettings);
}

void PhaseGate::Awake() {
  DamageableBase::Awake();
  ToggleAlarms(false);
}

void PhaseGate::Start() {
  fallen.Prepare();
}

void PhaseGate::Update() {
  if (isDead) fallen.Retire(fragments);
}

void PhaseGate::ToggleAlarms(bool on) {
  SetShown(alarmParent.Get(), on);
}

bool PhaseGate::RocketHit(int damage, const glm::vec3& /*contactPoint*/) {
  TakeDamage(damage);
  if (!isDead) return false;
  ShowFragments();
  for (const Gameplay::Fragment& set : fragments)
    ScatterRandomly(set.Rigidbodies(), shatteringSettings.get());
  RaiseAlarm();
  return true;
}

void PhaseGate::TNTExploded(int damage, const glm::vec3& explosionPoint, float force,
                            float spinForce) {
  TakeDamage(damage);
  if (!isDead) return;
  ShowFragments();
  // Drawn once, before the loops: the upward share is random, so a call per body would fan the
  // pieces out instead of pushing them all the same way.
  const glm::vec3 direction = ExplosionPushDirection(transform().position(), explosionPoint);
  for (const Gameplay::Fragment& set : fragments)
    for (const auto& ref : set.Rigidbodies())
      if (platform::Rigidbody* body = ref.Get()) ReleaseAndPush(*body, direction, force, spinForce);
  RaiseAlarm();
}

void PhaseGate::ShowFragments() {
  for (const auto& part : onePieceModels)
    if (platform::Transform* t = part.Get()) t->gameObject().SetActive(false);
  // Parts and sets pair by index, so the shorter list decides: with 3 sets and 2 parts, sets 0 and
  // 1 are placed and set 2 is not shown here.
  const std::size_t placed = std::min(fragments.size(), onePieceModels.size());
  for (std::size_t i = 0; i < placed; ++i)
    if (const platform::Transform* part = onePieceModels[i].Get())
      ShowAt(fragments[i].Root(), part->position(), part->rotation());
}

void PhaseGate::RaiseAlarm() {
  ToggleAlarms(true);
  for (const auto& ref : enemyAnimators)
    if (platform::Animator* enemy = ref.Get();
        enemy != nullptr && enemy->gameObject().activeInHierarchy())
      enemy->SetTrigger(Turn);
}

}  // namespace tarvo::Vantor::Gameplay
