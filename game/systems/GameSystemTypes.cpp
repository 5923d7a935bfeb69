/*
 * Fills the global type registry with what the particle and haptic settings need, working from the
 * bottom up. The pool, effect and haptic registrations run first, then the two enumerations, then
 * each entry type ahead of the settings asset that holds a list of it. PoolableParticle comes
 * last, after the pool and effect types it builds on.
 */
#include "game/systems/GameSystemTypes.h"

#include "commons/pool/PoolTypes.h"
#include "game/systems/HapticSystemSettings.h"
#include "game/systems/ParticleSystemSettings.h"
#include "game/systems/PoolableParticle.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"
#include "platform/effects/ParticleEffect.h"
#include "platform/services/Haptics.h"

namespace tarvo::Vantor::Gameplay {

void RegisterGameSystemTypes() {
  Commons::Pool::RegisterPoolTypes();
  platform::RegisterEffectTypes();
  platform::RegisterHapticTypes();
  auto& registry = platform::content::TypeRegistry::Global();
  // The numbers repeat the enumerators in EffectTypes.h by hand, so the two lists must change
  // together; TNTExplosion, for one, is 2 in both.
  registry.RegisterEnum<ParticleType>("tarvo.Vantor.Gameplay.ParticleType",
                                      {{"None", 0}, {"RocketHitObstacle", 1}, {"TNTExplosion", 2}});
  registry.RegisterEnum<HapticEvent>("tarvo.Vantor.Gameplay.HapticEvent",
                                     {{"None", 0},
                                      {"RocketStacked", 1},
                                      {"RocketLaunched", 2},
                                      {"ObstacleDestroyed", 3},
                                      {"ContainerShattered", 4},
                                      {"TNTExploded", 5}});
  registry.Register<ParticleSettings>("tarvo.Vantor.Gameplay.ParticleSettings");
  registry.Register<ParticleSystemSettings>("tarvo.Vantor.Gameplay.ParticleSystemSettings");
  registry.Register<HapticSettings>("tarvo.Vantor.Gameplay.HapticSettings");
  registry.Register<HapticSystemSettings>("tarvo.Vantor.Gameplay.HapticSystemSettings");
  registry.Register<PoolableParticle>("tarvo.Vantor.Gameplay.PoolableParticle");
}

}  // namespace tarvo::Vantor::Gameplay
