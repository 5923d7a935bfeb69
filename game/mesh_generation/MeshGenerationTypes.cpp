/*
 * Registers the spline mesh generators, and the types they build on, with the global content
 * registry.
 */
#include "game/mesh_generation/MeshGenerationTypes.h"

#include "game/mesh_generation/SplineMeshGenerator.h"
#include "game/mesh_generation/SplineRailMeshGenerator.h"
#include "game/spline/SplineTypes.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshResource.h"

namespace tarvo::Vantor::Gameplay {

void RegisterMeshGenerationTypes() {
  // The spline, render mesh and physics types go in first, so this function can also be called by
  // itself. RegisterAllTypes calls the same three directly, which makes them run more than once at
  // start-up.
  RegisterSplineTypes();
  platform::RegisterRenderMeshTypes();
  platform::RegisterPhysicsTypes();
  auto& registry = platform::content::TypeRegistry::Global();
  registry.Register<SplineColliderSurfaceGenerator::Settings>(
      "tarvo.Vantor.Gameplay.SplineColliderSurfaceGenerator.Settings");
  registry.Register<SplineMeshGenerator>("tarvo.Vantor.Gameplay.SplineMeshGenerator");
  registry.Register<SplineTubeMeshGenerator>("tarvo.Vantor.Gameplay.SplineTubeMeshGenerator");
  registry.Register<SplineRailMeshGenerator>("tarvo.Vantor.Gameplay.SplineRailMeshGenerator");
}

}  // namespace tarvo::Vantor::Gameplay
