#pragma once

namespace tarvo::Vantor::Gameplay {

// Registers the camera rig and its settings asset with the global type registry. Safe to call
// more than once.
void RegisterCameraTypes();

}  // namespace tarvo::Vantor::Gameplay
