#pragma once

#include <glm/glm.hpp>

#include "game/init/GameSystems.h"
#include "game/systems/EffectTypes.h"
#include "game/systems/HapticSystem.h"
#include "game/systems/PellixParticleSystem.h"

namespace tarvo::Vantor::Init {

// The effect systems exist once the game has started up; a scene run without them (tests, tools)
// plays nothing.
inline void PlayParticle(const glm::vec3& position, Gameplay::ParticleType type) {
  if (Gameplay::PellixParticleSystem* particles = GameSystems::PellixParticleSystem())
    particles->PlayParticle(position, type);
}

inline void PlayHaptic(Gameplay::HapticEvent event) {
  if (Gameplay::HapticSystem* haptics = GameSystems::HapticSystem())
    haptics->PlayHapticFeedback(event);
}

}  // namespace tarvo::Vantor::Init
