#pragma once

namespace tarvo::Vantor::Gameplay {

// Registers the enumerations content uses for obstacles and collectibles. Safe to call more than
// once.
void RegisterGameplayTypes();

}  // namespace tarvo::Vantor::Gameplay
