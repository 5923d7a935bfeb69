#pragma once

#include <memory>
#include <string>

#include "game/mesh_generation/CollisionMeshes.h"
#include "game/mesh_generation/MeshAssetStore.h"
#include "game/mesh_generation/SplineColliderSurfaceGenerator.h"
#include "game/mesh_generation/SplineTubeMeshGenerator.h"

namespace tarvo::Vantor::Gameplay {

// Authoring tool: two parallel tubes railWidth apart merged into one mesh, plus a box collider
// surface spanning both, both named after the scene object.
class SplineRailMeshGenerator : public SplineTubeMeshGenerator {
 public:
  static constexpr const char* kRailMeshesDirectory = "RailMeshes/";
  static constexpr const char* kRailCollidersDirectory = "RailColliders/";

  float railWidth = 4.0f;  // between the two tube centre lines
  bool overwriteSavedMesh = true;
  SplineColliderSurfaceGenerator::Settings colliderSettings;
  platform::Ref<platform::MeshCollider> meshCollider;
  std::shared_ptr<platform::PhysicMaterial> colliderMaterial;

  float RailWidth() const { return railWidth; }

  static void Reflect(platform::content::TypeBuilder<SplineRailMeshGenerator>& b);

  // Renders the spline, builds the collider mesh and the merged rail pair, passes both through
  // SaveOrRetrieveMesh and hands them to the mesh collider and the mesh filter. A spline
  // shorter than one ring spacing gets neither: both are left without a mesh and nothing is
  // stored. Throws std::invalid_argument naming a setting no rail can be built from.
  void CreateMesh() override;

  // The object's name without a trailing " (N)": "Rail Left (2)" gives "Rail Left".
  std::string GetTrimmedTransformName() const;

  // Without a mesh store (the game) the mesh comes back unchanged; with one (the authoring
  // tools) it is stored under `directory` or, unless overwriteSavedMesh, read from there.
  std::shared_ptr<platform::Mesh> SaveOrRetrieveMesh(std::shared_ptr<platform::Mesh> mesh,
                                                     const std::string& directory) const;
  void SetMeshStore(std::shared_ptr<const MeshAssetStore> store) { store_ = std::move(store); }

  // The collider mesh of the last CreateMesh.
  const std::shared_ptr<platform::Mesh>& colliderMesh() const { return colliderMesh_; }

 private:
  std::unique_ptr<SplineColliderSurfaceGenerator> splineColliderSurfaceGenerator_;
  std::shared_ptr<const MeshAssetStore> store_;
  std::shared_ptr<platform::Mesh> colliderMesh_;
};

}  // namespace tarvo::Vantor::Gameplay
