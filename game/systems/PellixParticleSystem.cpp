/*
 * Maps particle types to pool keys and plays effects taken from the shared pool. Initialize stores
 * the settings, builds the map from them and subscribes to main-scene loads. A load then runs
 * SetupPools, which draws the configured number of effects and leaves them to go back to the queue
 * on their own timers. PlayParticle finds the key, draws one effect and starts it at the position.
 */
#include "game/systems/PellixParticleSystem.h"

#include <algorithm>
#include <stdexcept>

#include "commons/init/Errors.h"
#include "commons/pool/Pool.h"
#include "commons/scenes/Scenes.h"
#include "game/systems/MainScene.h"
#include "game/systems/PoolableParticle.h"

namespace tarvo::Vantor::Gameplay {
namespace {

// Fetches the instance afresh on each call, so the system keeps no pointer to a pool component
// between calls.
Commons::Pool::Pool& RequirePool() {
  Commons::Pool::Pool* pool = Commons::Pool::Pool::Instance();
  if (pool == nullptr)
    throw std::logic_error("the particle system needs a Pool component in the loaded scenes");
  return *pool;
}

}  // namespace

// The event holds this object's address, so the handler must be removed before the object goes.
PellixParticleSystem::~PellixParticleSystem() {
  Commons::Init::Scenes::OnMainSceneLoaded.Unsubscribe(this,
                                                       &PellixParticleSystem::OnMainSceneLoaded);
}

std::unique_ptr<PellixParticleSystem> PellixParticleSystem::Create(
    const std::shared_ptr<Commons::Init::ISystemParameters>& parameters) {
  if (parameters == nullptr)
    throw Commons::ArgumentNullError("parameters", "the particle system needs its settings");
  auto settings = std::dynamic_pointer_cast<ParticleSystemSettings>(parameters);
  if (settings == nullptr)
    throw Commons::InvalidCastError(
        "the particle system's parameters must be a ParticleSystemSettings asset");
  auto system = std::make_unique<PellixParticleSystem>();
  system->Initialize(std::move(settings));
  return system;
}

void PellixParticleSystem::Initialize(std::shared_ptr<ParticleSystemSettings> particleSettings) {
  if (particleSettings == nullptr)
    throw Commons::ArgumentNullError("settings", "the particle system needs its settings");
  settings = std::move(particleSettings);
  InitializeParticleDictionary();
  // Removing the handler first keeps a second Initialize from leaving two subscriptions, which
  // would run SetupPools twice on a load.
  Commons::Init::Scenes::OnMainSceneLoaded.Unsubscribe(this,
                                                       &PellixParticleSystem::OnMainSceneLoaded);
  Commons::Init::Scenes::OnMainSceneLoaded.Subscribe(this,
                                                     &PellixParticleSystem::OnMainSceneLoaded);
}

void PellixParticleSystem::InitializeParticleDictionary() {
  std::map<ParticleType, std::string> keys;
  const auto& entries = settings->Particles();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ParticleSettings& entry = entries[i];
    if (!keys.emplace(entry.ParticleType(), entry.ParticleKey()).second)
      throw Commons::DuplicateKeyError(
          "particles[" + std::to_string(i) + "]",
          std::string("particle type ") + ToString(entry.ParticleType()) +
              " is listed more than once in " + settings->resourcePath());
  }
  particleKeys = std::move(keys);
}

void PellixParticleSystem::OnMainSceneLoaded() {
  SetupPools();
}

void PellixParticleSystem::SetupPools() {
  Commons::Pool::Pool& pool = RequirePool();
  for (const ParticleSettings& entry : settings->Particles()) {
    // The effects come back to the queue one by one during play.
    pool.Reserve(entry.ParticleKey(), static_cast<std::size_t>(std::max(entry.PoolCount(), 0)));
    // A count of 3 draws three different effects, since none returns to the queue before its
    // Update runs; zero or a negative count draws none.
    for (std::int32_t i = 0; i < entry.PoolCount(); ++i) {
      auto& particle = pool.GetMonoItem<PoolableParticle>(entry.ParticleKey());
      particle.Initialize(entry.PoolDelay());
      particle.StopPS();
      MoveToMainScene(particle.gameObject());
    }
  }
}

void PellixParticleSystem::PlayParticle(const glm::vec3& position, ParticleType particleType) {
  // The type is checked before an effect is drawn, so an unlisted type throws without taking one
  // out of the pool.
  auto key = particleKeys.find(particleType);
  if (key == particleKeys.end())
    throw Commons::KeyNotFoundError(std::string("particle type ") + ToString(particleType) +
                                    " is not listed in the particle system settings");
  auto& particle = RequirePool().GetMonoItem<PoolableParticle>(key->second);
  // An effect made on demand because its queue ran dry gets its entry's set-up too, so it shows
  // for its delay like the others instead of returning in its first frame.
  if (!particle.IsSetUp()) {
    // The map keeps just the key, so the delay is searched for in the list; types are unique
    // there, so the search can stop at the first match.
    for (const ParticleSettings& entry : settings->Particles())
      if (entry.ParticleType() == particleType) {
        particle.Initialize(entry.PoolDelay());
        break;
      }
  }
  particle.PlayAtPosition(position);
}

}  // namespace tarvo::Vantor::Gameplay
