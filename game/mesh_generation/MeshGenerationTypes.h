#pragma once

namespace tarvo::Vantor::Gameplay {

// Registers the track mesh generators and the collider settings record (and the spline and mesh
// types they reference). Safe to call more than once.
void RegisterMeshGenerationTypes();

}  // namespace tarvo::Vantor::Gameplay
