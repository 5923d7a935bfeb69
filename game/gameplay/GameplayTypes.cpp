/*
 * Enters the gameplay enumerations in the global type registry, pairing each enumerator's name
 * with its number.
 */
#include "game/gameplay/GameplayTypes.h"

#include "game/gameplay/ICollectible.h"
#include "game/gameplay/IDamageable.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Vantor::Gameplay {

void RegisterGameplayTypes() {
  auto& registry = platform::content::TypeRegistry::Global();
  // The numbers are written out by hand and must stay equal to those of the enum itself, for
  // example Container = 4. A new enumerator needs its own entry here as well.
  registry.RegisterEnum<DamageableType>("tarvo.Vantor.Gameplay.DamageableType", {{"Stone", 0},
                                                                                 {"BarrelTNT", 1},
                                                                                 {"CubicTNT", 2},
                                                                                 {"Tank", 3},
                                                                                 {"Container", 4},
                                                                                 {"PhaseGate", 5}});
  registry.RegisterEnum<CollectibleClass>("tarvo.Vantor.Gameplay.CollectibleClass",
                                          {{"Rocket", 0}});
}

}  // namespace tarvo::Vantor::Gameplay
