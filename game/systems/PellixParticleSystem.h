#pragma once

#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "commons/init/ISystemParameters.h"
#include "game/systems/EffectTypes.h"
#include "game/systems/ParticleSystemSettings.h"

namespace tarvo::Vantor::Gameplay {

// Plays pooled particle effects by type. The effects are made when the main scene loads, a
// pool count per settings entry, and live in the main scene from then on.
class PellixParticleSystem {
 public:
  PellixParticleSystem() = default;
  ~PellixParticleSystem();
  PellixParticleSystem(const PellixParticleSystem&) = delete;
  PellixParticleSystem& operator=(const PellixParticleSystem&) = delete;

  // A system initialized from `parameters`, which must be a ParticleSystemSettings (else
  // InvalidCastError; null is an ArgumentNullError).
  static std::unique_ptr<PellixParticleSystem> Create(
      const std::shared_ptr<Commons::Init::ISystemParameters>& parameters);

  // Stores the settings, builds the type-to-key map and starts following main-scene loads.
  void Initialize(std::shared_ptr<ParticleSystemSettings> settings);
  // Plays one effect of `particleType` at a world position. An effect made because the queue
  // was empty is set up with its entry's pool delay and follows level teardown, like the pool's
  // own. Throws KeyNotFoundError for a type that no settings entry lists.
  void PlayParticle(const glm::vec3& position, ParticleType particleType);
  void OnMainSceneLoaded();
  // Rebuilds the type-to-key map in settings order; a type listed twice is a DuplicateKeyError.
  void InitializeParticleDictionary();
  // Makes poolCount effects for every entry, in settings order; they return to the pool by
  // themselves after their delay.
  void SetupPools();

  const std::shared_ptr<ParticleSystemSettings>& Settings() const { return settings; }
  const std::map<ParticleType, std::string>& ParticleKeys() const { return particleKeys; }

 private:
  std::shared_ptr<ParticleSystemSettings> settings;
  std::map<ParticleType, std::string> particleKeys;
};

}  // namespace tarvo::Vantor::Gameplay
