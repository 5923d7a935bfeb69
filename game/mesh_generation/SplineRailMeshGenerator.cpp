/*
 * Builds a pair of rail tubes and a box collider surface covering them. CreateMesh checks the
 * settings, updates the spline, then has SplineColliderSurfaceGenerator make the collider mesh and
 * the inherited GenerateMesh make one tube per side, which are merged. Both results are named
 * after the scene object and pass through SaveOrRetrieveMesh, and the mesh that comes back is the
 * one put to use.
 */
#include "game/mesh_generation/SplineRailMeshGenerator.h"

#include "game/mesh_generation/SettingChecks.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"

namespace tarvo::Vantor::Gameplay {

void SplineRailMeshGenerator::Reflect(platform::content::TypeBuilder<SplineRailMeshGenerator>& b) {
  b.Base<SplineTubeMeshGenerator>();
  b.Field("railWidth", &SplineRailMeshGenerator::railWidth);
  b.Field("overwriteSavedMesh", &SplineRailMeshGenerator::overwriteSavedMesh);
  b.Field("colliderSettings", &SplineRailMeshGenerator::colliderSettings);
  b.Field("meshCollider", &SplineRailMeshGenerator::meshCollider);
  b.Field("colliderMaterial", &SplineRailMeshGenerator::colliderMaterial);
}

std::string SplineRailMeshGenerator::GetTrimmedTransformName() const {
  const std::string& name = gameObject().name();
  if (!name.empty() && name.back() == ')') {
    const auto open = name.rfind('(');
    // Cuts the parenthesis and the one character before it: "Rail (2)" has open at 5 and gives
    // "Rail". At least two characters must remain, so "A (2)" stays whole. The text inside is not
    // examined.
    if (open != std::string::npos && open >= 3) return name.substr(0, open - 1);
  }
  return name;
}

std::shared_ptr<platform::Mesh> SplineRailMeshGenerator::SaveOrRetrieveMesh(
    std::shared_ptr<platform::Mesh> mesh, const std::string& directory) const {
  if (store_ == nullptr) return mesh;
  return store_->SaveOrRetrieve(std::move(mesh), directory, overwriteSavedMesh);
}

void SplineRailMeshGenerator::CreateMesh() {
  // Runs before IsShorterThanRingSpacing, which divides by lengthResolution.
  CheckSettings();
  RequireFiniteSetting(railWidth, "railWidth");
  RequireFiniteSetting(colliderSettings.height, "colliderSettings.height");
  RequirePositiveSetting(colliderSettings.stepLength, "colliderSettings.stepLength");
  if (splineColliderSurfaceGenerator_ == nullptr)
    splineColliderSurfaceGenerator_ = std::make_unique<SplineColliderSurfaceGenerator>();
  spline->UpdateSpline();
  if (IsShorterThanRingSpacing()) {
    // No tubes, so no rail: the collider of an earlier rail goes too, and nothing is stored.
    meshFilter->SetMesh(nullptr);
    colliderMesh_ = nullptr;
    if (meshCollider) meshCollider->SetMesh(std::shared_ptr<const platform::CollisionMesh>());
    return;
  }
  const std::string name = GetTrimmedTransformName();

  // The width reaches the outer edges of both tubes: railWidth 4 and radiusX 0.25 give 4.5. The
  // offset radiusY puts the top face level with the tube tops.
  auto collider = splineColliderSurfaceGenerator_->GenerateMeshCollider(
      colliderSettings, railWidth + 2.0f * radiusX, radiusY, meshCollider, *spline,
      colliderMaterial);
  collider->name = name + "_Collider";
  colliderMesh_ = SaveOrRetrieveMesh(std::move(collider), kRailCollidersDirectory);
  if (meshCollider)
    SplineColliderSurfaceGenerator::UpdateMeshCollider(*meshCollider, *colliderMesh_,
                                                       colliderMaterial);

  // Each call allocates a new mesh, so the second tube does not overwrite the first.
  auto left = GenerateMesh(-railWidth / 2.0f);
  auto right = GenerateMesh(railWidth / 2.0f);
  if (left == nullptr || right == nullptr) {
    meshFilter->SetMesh(nullptr);
    return;
  }
  // GenerateMesh spreads a tube over submeshes 0 to 2; the list from triangles() goes into submesh
  // 0, the number paired with each tube in Combine.
  for (const auto& tube : {left, right})
    tube->SetTriangles(tube->triangles(), 0);

  auto rail = std::make_shared<platform::Mesh>(
      platform::Mesh::Combine({{left.get(), 0}, {right.get(), 0}}, true));
  // Named before storing, because the store is passed only the mesh, the directory and the
  // overwrite flag.
  rail->name = name;
  meshFilter->SetMesh(SaveOrRetrieveMesh(std::move(rail), kRailMeshesDirectory));
}

}  // namespace tarvo::Vantor::Gameplay
