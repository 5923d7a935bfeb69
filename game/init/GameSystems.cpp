/*
 * Creates the game's particle and haptic systems from the parameter table and drops them again.
 * Both are kept in static storage scoped to the current engine, on top of what the base class sets
 * up.
 */
#include "game/init/GameSystems.h"

#include <string>

#include "commons/init/Errors.h"
#include "game/systems/HapticSystem.h"
#include "game/systems/PellixParticleSystem.h"

namespace tarvo::Vantor::Init {

using Commons::Init::SystemParameterTable;

// Defined here, where both system classes are complete; the header only declares them, and
// unique_ptr needs the full type to destroy its object.
GameSystems::Systems::Systems() = default;
GameSystems::Systems::~Systems() = default;

GameSystems::~GameSystems() = default;

void GameSystems::Initialize(const SystemParameterTable& table) {
  BaseGameSystems::Initialize(table);
  auto entry = [&](std::int32_t key) {
    auto it = table.find(key);
    if (it == table.end())
      throw Commons::KeyNotFoundError("The given key '" + std::to_string(key) +
                                      "' was not present in the system parameter table.");
    return it->second;
  };
  Systems& systems = systems_.Get();
  systems.particleSystem =
      Gameplay::PellixParticleSystem::Create(entry(GameSystemArgs::ParticleSystemParam));
  // If key 3 is missing, the throw comes after the particle system has been made, and that system
  // stays until ResetAll.
  systems.hapticSystem = Gameplay::HapticSystem::Create(entry(GameSystemArgs::HapticSystemParam));
}

void GameSystems::ResetAll() {
  BaseGameSystems::ResetAll();
  if (Systems* systems = systems_.Find()) {
    systems->particleSystem.reset();
    systems->hapticSystem.reset();
  }
}

}  // namespace tarvo::Vantor::Init
