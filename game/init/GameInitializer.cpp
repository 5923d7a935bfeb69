/*
 * Brings the game up in separate steps: RegisterAllTypes fills the global type registry,
 * AddGameModules gives an engine its content, physics, tween, animation and audio modules, and the
 * GameInitializer component builds the game systems when it is enabled. Those systems are
 * initialized from a table of parameters under integer keys, to which the component adds its own
 * particle and haptic settings.
 */
#include "game/init/GameInitializer.h"

#include "commons/analytics/AnalyticsTypes.h"
#include "commons/audio/AudioRegistry.h"
#include "commons/data/Persistence.h"
#include "commons/init/Errors.h"
#include "commons/input/InputTypes.h"
#include "commons/levels/LevelSystem.h"
#include "commons/levels/PerSceneLevelWorld.h"
#include "commons/player/PlayerEntity.h"
#include "commons/pool/PoolTypes.h"
#include "commons/scenes/GameUtility.h"
#include "commons/shop/CurrencySystem.h"
#include "commons/timer/TimerUtility.h"
#include "game/analytics/AnalyticTypes.h"
#include "game/audio/GameSounds.h"
#include "game/cameras/CameraTypes.h"
#include "game/consent/ConsentTypes.h"
#include "game/damageables/DamageableTypes.h"
#include "game/gameplay/GameplayTypes.h"
#include "game/mesh_generation/MeshGenerationTypes.h"
#include "game/player/PlayerTypes.h"
#include "game/player/SwipeInput.h"
#include "game/spline/SplineTypes.h"
#include "game/systems/GameSystemTypes.h"
#include "game/systems/HapticSystem.h"
#include "game/systems/HapticSystemSettings.h"
#include "game/systems/ParticleSystemSettings.h"
#include "game/systems/PellixParticleSystem.h"
#include "game/ui/FloatingJoystick.h"
#include "game/ui/UITypes.h"
#include "platform/animation/Animation.h"
#include "platform/audio/AudioModule.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/effects/ParticleEffect.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/MeshResource.h"
#include "platform/render/RenderTypes.h"
#include "platform/services/Haptics.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UiTypes.h"

namespace tarvo::Vantor::Init {

using Commons::Init::SystemParameterTable;

GameInitializer::GameInitializer() = default;
GameInitializer::~GameInitializer() = default;

void GameInitializer::Reflect(platform::content::TypeBuilder<GameInitializer>& b) {
  b.Base<Commons::Init::BaseGameInitializer>()
      .Field("particleSystemSettings", &GameInitializer::particleSystemSettings)
      .Field("hapticSystemSettings", &GameInitializer::hapticSystemSettings);
}

void GameInitializer::Awake() {
  CheckCommonParametersValidity();
}

// A second call builds a new GameSystems before the assignment lets go of the previous one, so for
// a moment both exist. The table is finished before Initialize reads it.
void GameInitializer::OnEnable() {
  gameSystems_ = std::make_unique<GameSystems>();
  const SystemParameterTable table = SetupGameParameters();
  gameSystems_->Initialize(table);
}

void GameInitializer::AddGameSpecificParameters(SystemParameterTable& table) {
  auto insert = [&](std::int32_t key, std::shared_ptr<Commons::Init::ISystemParameters> value) {
    // emplace leaves an existing entry as it is and reports false, so a key already in the table
    // ends in an exception that names it, instead of the second value being dropped unnoticed.
    if (!table.emplace(key, std::move(value)).second)
      throw Commons::DuplicateKeyError(
          "key", "An item with the same key has already been added. Key: " + std::to_string(key));
  };
  // The pointer shares ownership with the settings object but points at its ISystemParameters
  // side, so the table keeps the settings alive. Settings left unset still take their key, with a
  // null pointer as the value.
  insert(GameSystemArgs::ParticleSystemParam,
         std::shared_ptr<Commons::Init::ISystemParameters>(particleSystemSettings,
                                                           particleSystemSettings.get()));
  insert(GameSystemArgs::HapticSystemParam, std::shared_ptr<Commons::Init::ISystemParameters>(
                                                hapticSystemSettings, hapticSystemSettings.get()));
}

void RegisterAllTypes() {
  auto& r = platform::content::TypeRegistry::Global();
  platform::RegisterPhysicsTypes();
  platform::RegisterTweenTypes();
  platform::RegisterAnimationTypes();
  platform::RegisterEffectTypes();
  platform::RegisterHapticTypes();
  Commons::Utility::RegisterTimerTypes();
  Commons::Data::RegisterDataTypes();
  Commons::Levels::RegisterLevelTypes();
  Commons::Shop::RegisterShopTypes();
  Commons::Player::RegisterPlayerTypes();
  Commons::Init::RegisterSceneTypes();
  Commons::Pool::RegisterPoolTypes();
  Gameplay::RegisterGameSystemTypes();
  platform::RegisterRenderMeshTypes();
  platform::RegisterRenderTypes();
  platform::ui::RegisterUiTypes();
  Gameplay::RegisterSplineTypes();
  Gameplay::RegisterMeshGenerationTypes();
  // Comes before RegisterDamageableTypes, because the obstacles' records use the enumerations
  // registered here.
  Gameplay::RegisterGameplayTypes();
  // Gameplay and Commons each have a RegisterInputTypes and a RegisterPlayerTypes; these are
  // different functions and both of each pair are called, so the namespace is what tells them
  // apart.
  Gameplay::RegisterInputTypes();
  Gameplay::RegisterPlayerTypes();
  Gameplay::RegisterDamageableTypes();
  Gameplay::RegisterCameraTypes();
  Gameplay::RegisterConsentTypes();
  Commons::Analytics::RegisterAnalyticsTypes();
  Analytic::RegisterAnalyticTypes();
  UI::RegisterUITypes();
  Commons::Input::RegisterInputTypes();
  UI::RegisterFloatingJoystickType();
  Gameplay::RegisterAudioTypes();
  // The base goes in ahead of GameInitializer, whose Reflect names it as its base. The names are
  // plain strings, so renaming a class in C++ does not change them.
  r.Register<Commons::Init::BaseGameInitializer>("tarvo.Commons.Init.BaseGameInitializer");
  r.Register<GameInitializer>("tarvo.Vantor.Init.GameInitializer");
}

platform::content::Resources& AddGameModules(platform::Engine& engine,
                                             const std::filesystem::path& contentRoot) {
  // Added first because the steps below need it: the mesh and audio loaders are registered with
  // it, and the physics settings are read through it.
  auto& resources = engine.AddModule<platform::content::Resources>(engine, contentRoot);
  platform::RegisterMeshResourceLoader(resources);
  // The settings are optional: their existence is checked before loading, and without them the
  // world is built with a null pointer.
  engine.AddModule<platform::PhysicsWorld>(
      resources.SettingsExist("Physics")
          ? resources.LoadSettings<platform::PhysicsSettings>("Physics")
          : nullptr);
  engine.AddModule<platform::Tweens>();
  engine.AddModule<platform::Animation>();
  // Silent until the app gives it a device or a file.
  engine.AddModule<platform::AudioModule>(engine);
  Commons::Audio::RegisterAudioLoader(resources);
  return resources;
}

}  // namespace tarvo::Vantor::Init
