#pragma once

#include <array>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "game/mesh_generation/CollisionMeshes.h"
#include "game/spline/BezierSpline.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

namespace tarvo::Vantor::Gameplay {

// Authoring tool: sweeps the visible track body along a spline — a road surface with a wall
// hanging from each edge, an end plate at each end — optionally with a mesh collider of the same
// shape. Submeshes: 0 road, 1 both walls, 2 the end plates. Nothing calls it during play.
class SplineMeshGenerator : public platform::Component {
 public:
  // Authoring view settings; the generator does not read them.
  bool showGizmos = true;
  float distanceToEnd = 10.0f;
  float sphereRadius = 0.25f;

  bool addCollider = false;
  std::shared_ptr<platform::PhysicMaterial> colliderMaterial;
  platform::Ref<platform::MeshFilter> meshFilter;
  platform::Ref<BezierSpline> spline;
  float stepLength = 0.0f;   // distance between cross-sections; must be positive
  float width = 0.0f;        // half-width: each edge lies width × radial from the centre line
  float height = 0.0f;       // depth of the side walls along the track normal
  int uvStepSuperSteps = 1;  // cross-sections over which v rises from 0 to 1 (1..512)
  bool hasZeroHeightBase = false;

  static void Reflect(platform::content::TypeBuilder<SplineMeshGenerator>& b);

  // Rebuilds the mesh from the spline, gives it to the mesh filter and keeps the collider.
  // Throws std::invalid_argument, naming the setting, for a stepLength that is not a positive
  // number, a width or height that is not finite, or a uvStepSuperSteps outside 1..512.
  void GenerateSplineMesh();
  // Moves the right wall of the cross-sections before `crossOverValue` by the offset, from
  // their generated positions. Needs a generated mesh (std::logic_error otherwise).
  void SetCrossOverDistance(float crossOverValue, const glm::vec3& crossoverOffset);
  void ApplyCrossoverOffset(const std::array<int, 2>& vertexIndices,
                            const glm::vec3& crossoverOffset);
  void CreateCap(const glm::vec3& pos, const glm::vec3& dir, const glm::vec3& up, bool isReversed);

  void AddMeshCollider(platform::GameObject& go, const platform::Mesh& mesh,
                       const std::shared_ptr<platform::PhysicMaterial>& physicMaterial);
  void UpdateMeshCollider(platform::MeshCollider& collider, const platform::Mesh& mesh);
  void RemoveMeshCollider(platform::MeshCollider& collider);

  const std::shared_ptr<platform::Mesh>& mesh() const { return mesh_; }
  platform::MeshCollider* meshCollider() const { return meshCollider_.Get(); }
  bool colliderExists() const { return colliderExists_; }
  const std::vector<std::array<int, 2>>& vertexIndicesBySegment() const {
    return vertexIndicesBySegment_;
  }

 private:
  void Upload();

  platform::Ref<platform::MeshCollider> meshCollider_;
  bool colliderExists_ = false;
  int count_ = 0;
  std::vector<std::array<int, 2>> vertexIndicesBySegment_;
  std::vector<glm::vec3> originalVerticePositions_;
  std::vector<glm::vec3> vertices_, normals_;
  std::vector<glm::vec2> uvs_;
  std::vector<std::vector<int>> indices_;
  std::shared_ptr<platform::Mesh> mesh_;
};

}  // namespace tarvo::Vantor::Gameplay
