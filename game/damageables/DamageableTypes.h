#pragma once

namespace tarvo::Vantor::Gameplay {

// Registers the obstacles and their records and settings (after the shared gameplay
// enumerations they use) with the global type registry. Safe to call more than once.
void RegisterDamageableTypes();

}  // namespace tarvo::Vantor::Gameplay
