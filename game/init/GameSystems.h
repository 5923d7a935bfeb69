#pragma once

#include <memory>

#include "commons/init/BaseGameSystems.h"

namespace tarvo::Vantor::Gameplay {
class PellixParticleSystem;
class HapticSystem;
}  // namespace tarvo::Vantor::Gameplay

namespace tarvo::Vantor::Init {

// The game's keys of the system-parameter table.
struct GameSystemArgs : Commons::Init::CommonSystemArgs {
  static constexpr std::int32_t CameraSystemParam = 1;
  static constexpr std::int32_t ParticleSystemParam = 2;
  static constexpr std::int32_t HapticSystemParam = 3;
};

// The library's systems, then the particle system and the haptic system.
class GameSystems final : public Commons::Init::BaseGameSystems {
 public:
  ~GameSystems() override;
  static Gameplay::PellixParticleSystem* PellixParticleSystem() { return particleSystem_.get(); }
  static Gameplay::HapticSystem* HapticSystem() { return hapticSystem_.get(); }

  void Initialize(const Commons::Init::SystemParameterTable& table) override;
  static void ResetAll();

 private:
  static std::unique_ptr<Gameplay::PellixParticleSystem> particleSystem_;
  static std::unique_ptr<Gameplay::HapticSystem> hapticSystem_;
};

}  // namespace tarvo::Vantor::Init
