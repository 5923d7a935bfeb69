/*
 * Turns a workspace's spline into a road mesh or a collider mesh by running the game's own
 * generators on it. Both functions update the spline first, so edits made through the workspace
 * are taken in before generation.
 */
#include "game/levels/TrackMeshes.h"

#include "game/mesh_generation/SplineColliderSurfaceGenerator.h"
#include "game/mesh_generation/SplineMeshGenerator.h"
#include "platform/render/MeshFilter.h"

namespace tarvo::Vantor::Levels {

std::shared_ptr<const platform::Mesh> MakeRoadMesh(SplineWorkspace& w, const RoadMeshOptions& o) {
  w.spline().UpdateSpline();
  auto& meshObject = w.engine().CreateGameObject(w.object().name(), &w.scene());
  auto& filter = meshObject.AddComponent<platform::MeshFilter>();
  auto& g = meshObject.AddComponent<Gameplay::SplineMeshGenerator>();
  // The generator works through these pointers and settings, so they are set before it runs; its
  // result is then taken from the filter. Every call leaves one more object in the workspace's
  // scene.
  g.spline = &w.spline();
  g.meshFilter = &filter;
  g.stepLength = o.stepLength;
  g.width = o.width;
  g.height = o.height;
  g.uvStepSuperSteps = o.uvStepSuperSteps;
  g.hasZeroHeightBase = o.zeroHeightBase;
  g.GenerateSplineMesh();
  return filter.mesh();
}

std::shared_ptr<const platform::Mesh> MakeColliderMesh(SplineWorkspace& w,
                                                       const ColliderMeshOptions& o) {
  w.spline().UpdateSpline();
  Gameplay::SplineColliderSurfaceGenerator g;
  Gameplay::SplineColliderSurfaceGenerator::Settings settings;
  settings.height = o.height;
  settings.stepLength = o.stepLength;
  auto box =
      g.GenerateMeshCollider(settings, o.boxWidth, o.verticalOffset, nullptr, w.spline(), nullptr);
  // A null result is passed on to the caller, so only a real mesh is named.
  if (box != nullptr) box->name = w.object().name() + "_Collider";
  return box;
}

}  // namespace tarvo::Vantor::Levels
