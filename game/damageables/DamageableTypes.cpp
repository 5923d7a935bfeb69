/*
 * Enters the obstacle types in the global type registry, each under a full dotted name. Shared
 * gameplay types go first, then the small records and settings, then the common base and last the
 * obstacles, so Container and PhaseGate follow the base and the settings type that they refer to.
 */
#include "game/damageables/DamageableTypes.h"

#include "game/damageables/BarrelTNT.h"
#include "game/damageables/Container.h"
#include "game/damageables/DamageableBase.h"
#include "game/damageables/Fragment.h"
#include "game/damageables/PhaseGate.h"
#include "game/damageables/ShatteringSettings.h"
#include "game/damageables/Stone.h"
#include "game/damageables/Tank.h"
#include "game/gameplay/GameplayTypes.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Vantor::Gameplay {

void RegisterDamageableTypes() {
  RegisterGameplayTypes();
  auto& registry = platform::content::TypeRegistry::Global();
  // The name is a plain string, with a dot where C++ nests with ::, so renaming the class does not
  // change it.
  registry.Register<DamageableBase::Settings>("tarvo.Vantor.Gameplay.DamageableBase.Settings");
  registry.Register<BarrelTNT::ExplosionForceHolder>(
      "tarvo.Vantor.Gameplay.BarrelTNT.ExplosionForceHolder");
  registry.Register<Fragment>("tarvo.Vantor.Gameplay.Fragment");
  registry.Register<ShatteringSettings>("tarvo.Vantor.Gameplay.ShatteringSettings");
  registry.Register<DamageableBase>("tarvo.Vantor.Gameplay.DamageableBase");
  registry.Register<BarrelTNT>("tarvo.Vantor.Gameplay.BarrelTNT");
  registry.Register<Container>("tarvo.Vantor.Gameplay.Container");
  registry.Register<Stone>("tarvo.Vantor.Gameplay.Stone");
  registry.Register<PhaseGate>("tarvo.Vantor.Gameplay.PhaseGate");
  registry.Register<Tank>("tarvo.Vantor.Gameplay.Tank");
}

}  // namespace tarvo::Vantor::Gameplay
