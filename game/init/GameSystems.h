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
  static Gameplay::PellixParticleSystem* PellixParticleSystem() {
    auto* s = systems_.Find();
    return s != nullptr ? s->particleSystem.get() : nullptr;
  }
  static Gameplay::HapticSystem* HapticSystem() {
    auto* s = systems_.Find();
    return s != nullptr ? s->hapticSystem.get() : nullptr;
  }

  void Initialize(const Commons::Init::SystemParameterTable& table) override;
  // Drops the current engine's systems, the library's too.
  static void ResetAll();

 private:
  // The current engine's, like the library's systems.
  struct Systems {
    Systems();
    ~Systems();
    Systems(const Systems&) = delete;
    Systems& operator=(const Systems&) = delete;
    std::unique_ptr<Gameplay::PellixParticleSystem> particleSystem;
    std::unique_ptr<Gameplay::HapticSystem> hapticSystem;
  };
  static inline platform::EngineScoped<Systems> systems_;
};

}  // namespace tarvo::Vantor::Init
