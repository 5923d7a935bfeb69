/*
 * Turns the death of a barrel into an explosion that damages and pushes the obstacles around it.
 * Rockets and other blasts both come in through TakeDamage, which calls Explode on the hit that
 * kills. Explode calls TNTExploded on each affected obstacle, and for another barrel that leads
 * back into TakeDamage, so a chain runs as nested calls within one damage step.
 */
#include "game/damageables/BarrelTNT.h"

#include <algorithm>

#include "commons/init/Errors.h"
#include "game/damageables/DamageableEvents.h"
#include "game/damageables/ExplosionPush.h"
#include "game/init/Feedback.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "platform/core/EngineStore.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace tarvo::Vantor::Gameplay {
namespace {
// Whether this game has said that an explosion filled its query: said once, since a level
// built that densely fills it at every barrel.
struct FullQueryReport {
  bool said = false;
};
platform::EngineScoped<FullQueryReport> fullQueryReport;
}  // namespace

void BarrelTNT::ExplosionForceHolder::Reflect(
    platform::content::TypeBuilder<ExplosionForceHolder>& b) {
  b.Field("type", &ExplosionForceHolder::type);
  b.Field("explosionDamage", &ExplosionForceHolder::explosionDamage);
  b.Field("explosionForce", &ExplosionForceHolder::explosionForce);
  b.Field("explosionSpinForce", &ExplosionForceHolder::explosionSpinForce);
}

void BarrelTNT::Reflect(platform::content::TypeBuilder<BarrelTNT>& b) {
  b.Base<DamageableBase>();
  b.Field("explosionRadius", &BarrelTNT::explosionRadius);
  b.Field("explosionLayer", &BarrelTNT::explosionLayer);
  b.Field("effectedDamageableTypes", &BarrelTNT::effectedDamageableTypes);
  b.Field("explosionForces", &BarrelTNT::explosionForces);
}

void BarrelTNT::TakeDamage(int damage) {
  DamageableBase::TakeDamage(damage);
  // A barrel with 2 hit points that takes 1 damage stops here; the second such hit goes on to
  // explode. Later hits stop at `exploded`.
  if (!isDead || exploded) return;
  Explode();
  platform::Engine::Current().Destroy(gameObject());
}

bool BarrelTNT::RocketHit(int damage, const glm::vec3& /*contactPoint*/) {
  TakeDamage(damage);
  // Stays true for hits after the explosion, not just for the one that caused it.
  return exploded;
}

void BarrelTNT::TNTExploded(int damage, const glm::vec3& explosionPoint, float force,
                            float spinForce) {
  TakeDamage(damage);
  // Runs even when the damage above set the barrel off, as the object is not removed until the end
  // of the frame.
  if (platform::Rigidbody* body = rb.Get())
    AddExplosionPush(*body, ExplosionPushDirection(body->transform().position(), explosionPoint),
                     force, spinForce);
}

void BarrelTNT::Explode() {
  // Set before any neighbour is reached: when barrel A sets off B and B's blast hits A again, A
  // must not explode a second time.
  exploded = true;
  const glm::vec3 position = transform().position();
  Init::PlayParticle(position, ParticleType::TNTExplosion);
  Init::PlayHaptic(HapticEvent::TNTExploded);
  DamageableEvents::TriggerExplosion(position);

  const int count = platform::PhysicsWorld::Get().OverlapSphere(position, explosionRadius,
                                                                overlapResults, explosionLayer);
  // A full array cannot tell exactly 64 colliders from more, so both cases give the warning.
  if (static_cast<std::size_t>(count) == overlapResults.size() && !fullQueryReport.Get().said) {
    fullQueryReport.Get().said = true;
    platform::log::Warning(
        "BarrelTNT on '{}': the explosion reached {} colliders, as many as it acts on; any more "
        "within its {} m are left out (said once)",
        gameObject().name(), overlapResults.size(), explosionRadius);
  }
  for (int i = 0; i < count; ++i) {
    platform::Collider* collider = overlapResults[static_cast<std::size_t>(i)];
    // A barrel that went off earlier in this chain is already on its way out, and its obstacle
    // component no longer answers; it would take nothing from this blast anyway.
    if (collider->IsDestroying()) continue;
    // Searches the parents too, as the collider may sit on a child of the obstacle.
    auto* damageable = collider->gameObject().GetComponentInParent<IDamageable>();
    if (damageable == nullptr)
      throw Commons::ArgumentNullError("damageable", "Damageable is null...");
    const Gameplay::DamageableType type = damageable->DamageableType();
    // Tested before the force row is looked up, so a type the blast does not act on needs no row.
    if (!Affects(type)) continue;
    const ExplosionForceHolder* row = FindForce(type);
    if (row == nullptr)
      throw Commons::ArgumentNullError("explosionForce", "Explosion force is null.");
    damageable->TNTExploded(row->ExplosionDamage(), position, row->ExplosionForce(),
                            row->ExplosionSpinForce());
  }
}

// With an empty list the explosion acts on nothing.
bool BarrelTNT::Affects(Gameplay::DamageableType type) const {
  return std::find(effectedDamageableTypes.begin(), effectedDamageableTypes.end(), type) !=
         effectedDamageableTypes.end();
}

// The pointer leads into `explosionForces` and holds only while that vector is not changed.
const BarrelTNT::ExplosionForceHolder* BarrelTNT::FindForce(Gameplay::DamageableType type) const {
  for (const ExplosionForceHolder& row : explosionForces)
    if (row.Type() == type) return &row;
  return nullptr;
}

}  // namespace tarvo::Vantor::Gameplay
