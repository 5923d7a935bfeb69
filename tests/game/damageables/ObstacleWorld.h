#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/data/Persistence.h"
#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "commons/utility/MathUtility.h"
#include "game/damageables/DamageableBase.h"
#include "game/damageables/DamageableEvents.h"
#include "game/damageables/DamageableTypes.h"
#include "game/gameplay/GameLayers.h"
#include "game/gameplay/GameplayEvents.h"
#include "game/init/GameInitializer.h"
#include "game/player/PlayerTypes.h"
#include "game/player/VantorPlayerEntity.h"
#include "platform/app/Application.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace tarvo::Vantor::Gameplay::testing {

// An obstacle with only the shared life: a rocket hit is plain damage.
class ProbeObstacle final : public DamageableBase {
 public:
  Gameplay::DamageableType DamageableType() const override {
    return Gameplay::DamageableType::Stone;
  }
  bool RocketHit(int damage, const glm::vec3& /*contactPoint*/) override {
    TakeDamage(damage);
    return isDead;
  }
  void TNTExploded(int damage, const glm::vec3& /*explosionPoint*/, float /*force*/,
                   float /*spinForce*/) override {
    TakeDamage(damage);
  }
};

// A level scene with the game's modules over the fixture content (which holds a real player
// template), a fresh data directory, a fixed random seed, and recorders of what obstacles
// report. The player is parked far below the scene until a test brings it in.
class ObstacleWorld : public ::testing::Test {
 protected:
  static constexpr glm::vec3 kParkedPlayer{0.0f, -100.0f, 0.0f};

  ObstacleWorld() {
    Init::RegisterAllTypes();
    RegisterPlayerTypes();
    RegisterDamageableTypes();
    dataDir = std::filesystem::temp_directory_path() /
              ("vantor-obstacles-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(dataDir);
    platform::Application::SetPersistentDataPath(dataDir);
    Commons::Data::Persistence::ResetInstance();
    Init::AddGameModules(engine,
                         std::string(VANTOR_SOURCE_DIR) + "/tests/game/damageables/fixtures");
    engine.sceneManager().SetActiveScene(level);
    Commons::Utility::MathUtility::Seed(1234);

    GameplayEvents::OnObstacleDestroyed.Subscribe(this, [this] { ++destroyedEvents; });
    DamageableEvents::OnObstacleDestroyed.Subscribe(
        this, [this](Gameplay::DamageableType t) { destroyedTypes.push_back(t); });
    DamageableEvents::OnExplosion.Subscribe(this, [this](glm::vec3 p) { explosions.push_back(p); });
    Commons::Player::PlayerEntity::OnPlayerFailedLevel.Subscribe(this, [this] { ++failures; });
  }

  ~ObstacleWorld() override {
    GameplayEvents::ClearAll();
    DamageableEvents::ClearAll();
    Commons::Levels::LevelEvents::ClearAll();
    Commons::Player::PlayerEntity::OnPlayerCompletedLevel.Clear();
    Commons::Player::PlayerEntity::OnPlayerFailedLevel.Clear();
    std::filesystem::remove_all(dataDir);
  }

  // The real player entity, made from the fixture template on first use.
  VantorPlayerEntity& Player() {
    auto* player = dynamic_cast<VantorPlayerEntity*>(Commons::Player::PlayerEntity::Current());
    EXPECT_NE(player, nullptr);
    if (!playerPlaced) {
      playerPlaced = true;
      player->transform().SetPosition(kParkedPlayer);
    }
    return *player;
  }

  platform::GameObject& Make(const std::string& name, const glm::vec3& position,
                             platform::GameObject* parent = nullptr, int layer = 0) {
    platform::GameObject& go = engine.CreateGameObject(name, &level);
    if (parent != nullptr) go.transform().SetParent(&parent->transform(), false);
    go.transform().SetPosition(position);
    go.SetLayer(layer);
    return go;
  }

  static platform::BoxCollider& AddBox(platform::GameObject& go,
                                       const glm::vec3& size = glm::vec3(1.0f)) {
    auto& box = go.AddComponent<platform::BoxCollider>();
    box.SetSize(size);
    return box;
  }

  static platform::Rigidbody& AddBody(platform::GameObject& go, bool kinematic, bool gravity) {
    auto& rb = go.AddComponent<platform::Rigidbody>();
    rb.SetKinematic(kinematic);
    rb.SetUseGravity(gravity);
    return rb;
  }

  // An obstacle of type T on its own body (dynamic, no gravity) with a destroyable box collider
  // on its object. Lifecycle calls wait until `batch` ends, so fields can be set first.
  template <class T>
  T& MakeObstacle(const std::string& name, const glm::vec3& position, std::int32_t hp,
                  float destroyDuration = 3.0f, int layer = GameLayers::DESTROYABLE) {
    platform::GameObject& go = Make(name, position, nullptr, layer);
    platform::Rigidbody& body = AddBody(go, false, false);
    platform::BoxCollider& box = AddBox(go);
    T& obstacle = go.AddComponent<T>();
    obstacle.settings = DamageableBase::Settings(hp, destroyDuration);
    obstacle.destroyableCollider = platform::Ref<platform::Collider>(box);
    obstacle.rb = platform::Ref<platform::Rigidbody>(body);
    return obstacle;
  }

  // Runs frames until exactly one more physics step has happened.
  void Step() {
    auto& world = platform::PhysicsWorld::Get();
    const auto before = world.stepCount();
    while (world.stepCount() == before)
      engine.RunFrame();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i)
      Step();
  }
  void RunSeconds(double seconds) {
    const double end = engine.time().time + seconds;
    while (engine.time().time < end - 1e-9)
      engine.RunFrame();
  }

  platform::Engine engine;
  platform::Scene& level = engine.sceneManager().CreateScene("Level_1");
  std::filesystem::path dataDir;
  bool playerPlaced = false;

  int destroyedEvents = 0;
  std::vector<Gameplay::DamageableType> destroyedTypes;
  std::vector<glm::vec3> explosions;
  int failures = 0;
};

}  // namespace tarvo::Vantor::Gameplay::testing
