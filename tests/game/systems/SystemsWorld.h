#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/levels/LevelEvents.h"
#include "commons/pool/Pool.h"
#include "commons/scenes/Scenes.h"
#include "game/systems/GameSystemTypes.h"
#include "game/systems/PoolableParticle.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/services/Haptics.h"
#include "platform/time/Clock.h"

namespace tarvo::Vantor::Gameplay::testing {

// A virtual clock with a chosen frame step, so sums of steps can be exact.
class StepClock final : public platform::Clock {
 public:
  explicit StepClock(double step) : step_(step) {}
  double BeginFrame() override {
    ++frames_;
    return Now();
  }
  double Now() const override { return static_cast<double>(frames_) * step_; }
  bool IsVirtual() const override { return true; }

 private:
  double step_;
  std::int64_t frames_ = 0;
};

// The main scene with the pool, a level scene, and content from the fixture folder.
class SystemsWorld : public ::testing::Test {
 protected:
  explicit SystemsWorld(double frameStep = 0.25) : engine(std::make_unique<StepClock>(frameStep)) {
    RegisterGameSystemTypes();
    engine.AddModule<platform::content::Resources>(
        engine, std::string(VANTOR_SOURCE_DIR) + "/tests/game/systems/fixtures");
    pool = &engine.CreateGameObject("Pool", &main).AddComponent<Commons::Pool::Pool>();
  }
  ~SystemsWorld() override {
    Commons::Levels::LevelEvents::ClearAll();
    Commons::Init::Scenes::OnMainSceneLoaded.Clear();
    platform::HapticPlugin::Install(nullptr);
  }

  template <class T>
  std::shared_ptr<T> Settings(const std::string& path) {
    return platform::content::Resources::Get().LoadSettings<T>(path);
  }

  // Every effect of a key, active or not, in creation order.
  std::vector<PoolableParticle*> Particles(const std::string& key) const {
    std::vector<PoolableParticle*> all;
    engine.FindObjectsOfType<PoolableParticle>(all, true);
    std::erase_if(all, [&](PoolableParticle* p) { return p->Key() != key; });
    return all;
  }

  // The one effect of a key placed at `position`, or nullptr.
  PoolableParticle* ParticleAt(const std::string& key, const glm::vec3& position) const {
    PoolableParticle* found = nullptr;
    for (PoolableParticle* p : Particles(key))
      if (p->Position() == position) {
        EXPECT_EQ(found, nullptr) << "two effects at one position";
        found = p;
      }
    return found;
  }

  platform::Engine engine;
  platform::Scene& main = engine.sceneManager().CreateScene("Main");
  platform::Scene& level = engine.sceneManager().CreateScene("Level_1");
  Commons::Pool::Pool* pool = nullptr;
};

inline constexpr const char* kRocketHit = "Particles/RocketHit";
inline constexpr const char* kTntExplosion = "Particles/TNTExplosion";

}  // namespace tarvo::Vantor::Gameplay::testing
