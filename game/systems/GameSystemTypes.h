#pragma once

namespace tarvo::Vantor::Gameplay {

// Registers the effect and haptic settings, their enumerations and PoolableParticle (with the
// pool and effect types they build on) with the global type registry.
void RegisterGameSystemTypes();

}  // namespace tarvo::Vantor::Gameplay
