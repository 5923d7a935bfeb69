#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commons/init/ISystemParameters.h"
#include "game/systems/EffectTypes.h"
#include "platform/content/SettingsAsset.h"
#include "platform/content/TypeBuilderFwd.h"

namespace tarvo::Vantor::Gameplay {

// One pooled effect: its template, the type it serves, how long a played one stays out of the
// pool and how many are made when the main scene loads.
class ParticleSettings {
 public:
  // Resource path of the effect's template, which is also its pool key.
  const std::string& ParticleKey() const { return particleKey; }
  Gameplay::ParticleType ParticleType() const { return particleType; }
  // Seconds of scaled frame time.
  float PoolDelay() const { return poolDelay; }
  std::int32_t PoolCount() const { return poolCount; }

  static void Reflect(platform::content::TypeBuilder<ParticleSettings>& b);

 private:
  std::string particleKey;
  Gameplay::ParticleType particleType = Gameplay::ParticleType::None;
  float poolDelay = 0.0f;
  std::int32_t poolCount = 0;
};

// The particle system's settings asset.
class ParticleSystemSettings : public platform::content::SettingsAsset,
                               public Commons::Init::ISystemParameters {
 public:
  const std::vector<ParticleSettings>& Particles() const { return particles; }

  static void Reflect(platform::content::TypeBuilder<ParticleSystemSettings>& b);

 private:
  std::vector<ParticleSettings> particles;
};

}  // namespace tarvo::Vantor::Gameplay
