/*
 * Starts the game's systems on a real engine with fixture content and checks what gets built.
 * GameInitWorld prepares the engine, a clean data directory and the scenes; one test then loads
 * the Init scene, while the other fills a GameInitializer by hand and feeds its table to
 * GameSystems. The systems are reached through static accessors, so each world resets them when it
 * ends.
 */
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/data/Persistence.h"
#include "commons/init/Errors.h"
#include "commons/levels/LevelSystemParameters.h"
#include "commons/shop/CurrencySystem.h"
#include "commons/timer/TimerUtility.h"
#include "game/init/GameInitializer.h"
#include "game/systems/HapticSystem.h"
#include "game/systems/HapticSystemSettings.h"
#include "game/systems/ParticleSystemSettings.h"
#include "game/systems/PellixParticleSystem.h"
#include "platform/app/Application.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"

namespace tarvo::testing {
namespace {

using Commons::Levels::LevelSystemParameters;
using Commons::Shop::CurrencySystemParameters;

// An engine with the game's modules over the game's fixture content, the timer service loaded,
// a main scene and a fresh data directory.
class GameInitWorld {
 public:
  GameInitWorld() {
    Vantor::Init::RegisterAllTypes();
    // The object's address keeps apart the directories of worlds alive at the same time in one
    // process. An address can come back later, so leftovers are removed before use.
    dataDir = std::filesystem::temp_directory_path() /
              ("vantor-game-init-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(dataDir);
    platform::Application::SetPersistentDataPath(dataDir);
    // Comes after the change of path, so that persistence state from an earlier test is not
    // carried over to the new directory.
    Commons::Data::Persistence::ResetInstance();
    resources = &Vantor::Init::AddGameModules(engine, VANTOR_FIXTURE_CONTENT);
    auto& init = engine.sceneManager().CreateScene("Init");
    engine.CreateGameObject("Timers", &init).AddComponent<Commons::Utility::TimerUtility>();
    engine.sceneManager().LoadSceneAsync("Main");
    engine.RunFrame();
  }
  ~GameInitWorld() {
    // Runs while the engine member still exists, since members are destroyed after the destructor
    // body; the static systems would otherwise outlast the engine.
    Vantor::Init::GameSystems::ResetAll();
    std::filesystem::remove_all(dataDir);
  }

  platform::Engine engine;
  platform::content::Resources* resources;
  std::filesystem::path dataDir;
};

// Loads the real start-up path from content: the initializer builds all four systems.
TEST(GameStartUp, BuildsAllFourSystemsFromTheInitScene) {
  GameInitWorld w;
  w.engine.sceneManager().LoadSceneAsync("Init");
  w.engine.RunFrame();
  EXPECT_NE(Vantor::Init::GameSystems::LevelSystem(), nullptr);
  EXPECT_NE(Vantor::Init::GameSystems::CurrencySystem(), nullptr);
  EXPECT_NE(Vantor::Init::GameSystems::PellixParticleSystem(), nullptr);
  EXPECT_NE(Vantor::Init::GameSystems::HapticSystem(), nullptr);
}

TEST(GameStartUp, TableHoldsExactlyTheFourKeysAndAWrongHapticAssetFailsLast) {
  GameInitWorld w;
  auto& r = *w.resources;
  Vantor::Init::GameInitializer init;
  init.levelSystemParameters = r.LoadSettings<LevelSystemParameters>("LevelSystemParameters");
  init.currencySystemParameters =
      r.LoadSettings<CurrencySystemParameters>("CurrencySystemParameters");
  init.particleSystemSettings =
      r.LoadSettings<Vantor::Gameplay::ParticleSystemSettings>("ParticleSystemSettings");
  init.hapticSystemSettings =
      r.LoadSettings<Vantor::Gameplay::HapticSystemSettings>("HapticSystemSettings");
  const auto table = init.SetupGameParameters();
  std::vector<int> keys;
  // The expected list is in ascending order, so the table has to iterate by key.
  for (const auto& [k, v] : table)
    keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<int>{2, 3, 10000, 10001}));

  auto wrong = table;
  wrong[3] = table.at(2);  // haptic settings that are the particle settings
  Vantor::Init::GameSystems systems;
  EXPECT_THROW(systems.Initialize(wrong), Commons::InvalidCastError);
  // The exception does not undo earlier work: these systems, built before the haptic one, stay
  // available.
  EXPECT_NE(Vantor::Init::GameSystems::PellixParticleSystem(), nullptr);
  EXPECT_NE(Vantor::Init::GameSystems::CurrencySystem(), nullptr);
  EXPECT_EQ(Vantor::Init::GameSystems::HapticSystem(), nullptr);
}

}  // namespace
}  // namespace tarvo::testing
