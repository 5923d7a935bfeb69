#pragma once

#include <filesystem>
#include <memory>

#include "commons/init/BaseGameInitializer.h"
#include "game/init/GameSystems.h"

namespace platform {
class Engine;
}
namespace platform::content {
class Resources;
}

namespace tarvo::Vantor::Gameplay {
class ParticleSystemSettings;
class HapticSystemSettings;
}  // namespace tarvo::Vantor::Gameplay

namespace tarvo::Vantor::Init {

// The start-up component of the initial scene: checks the settings on creation and builds all
// four systems, in their fixed order, when enabled.
class GameInitializer final : public Commons::Init::BaseGameInitializer {
 public:
  GameInitializer();
  ~GameInitializer() override;

  static void Reflect(platform::content::TypeBuilder<GameInitializer>& b);

  std::shared_ptr<Gameplay::ParticleSystemSettings> particleSystemSettings;
  std::shared_ptr<Gameplay::HapticSystemSettings> hapticSystemSettings;

 protected:
  void Awake() override;
  void OnEnable() override;
  void AddGameSpecificParameters(Commons::Init::SystemParameterTable& table) override;

 private:
  std::unique_ptr<GameSystems> gameSystems_;
};

// Registers every content type of the game and the library (one call at start-up).
void RegisterAllTypes();

// Gives an engine the services the game runs on, in frame order: content over `contentRoot`
// (also the scene source, with the mesh loader), physics (settings "Physics" if present),
// tweens, then animation (its rig constraints see the frame's tweened poses).
platform::content::Resources& AddGameModules(platform::Engine& engine,
                                             const std::filesystem::path& contentRoot);

}  // namespace tarvo::Vantor::Init
