#include "game/init/GameSystems.h"

#include <string>

#include "commons/init/Errors.h"
#include "game/systems/HapticSystem.h"
#include "game/systems/PellixParticleSystem.h"

namespace tarvo::Vantor::Init {

using Commons::Init::SystemParameterTable;

std::unique_ptr<Gameplay::PellixParticleSystem> GameSystems::particleSystem_;
std::unique_ptr<Gameplay::HapticSystem> GameSystems::hapticSystem_;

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
  particleSystem_ =
      Gameplay::PellixParticleSystem::Create(entry(GameSystemArgs::ParticleSystemParam));
  hapticSystem_ = Gameplay::HapticSystem::Create(entry(GameSystemArgs::HapticSystemParam));
}

void GameSystems::ResetAll() {
  BaseGameSystems::ResetAll();
  particleSystem_.reset();
  hapticSystem_.reset();
}

}  // namespace tarvo::Vantor::Init
