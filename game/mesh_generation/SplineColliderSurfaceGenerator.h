#pragma once

#include <array>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "game/mesh_generation/CollisionMeshes.h"
#include "game/spline/BezierSpline.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Ref.h"
#include "platform/render/Mesh.h"

namespace tarvo::Vantor::Gameplay {

// Sweeps a rectangular box section along a spline into a mesh for a mesh collider: submeshes
// 0 top face, 1 bottom face, 2 both sides, 3 the two end plates; no texture coordinates.
class SplineColliderSurfaceGenerator {
 public:
  struct Settings {
    float height = 1.0f;      // thickness in world units, down from the top face along up
    float stepLength = 0.3f;  // track units between cross-sections

    float Height() const { return height; }
    float StepLength() const { return stepLength; }
    static void Reflect(platform::content::TypeBuilder<Settings>& b);
  };

  // Stores its arguments and returns GenerateSplineMesh(); the collider and material are kept
  // for the caller, not used by the generation.
  std::shared_ptr<platform::Mesh> GenerateMeshCollider(
      const Settings& settings, float width, float verticalOffset,
      platform::Ref<platform::MeshCollider> meshCollider, BezierSpline& spline,
      std::shared_ptr<platform::PhysicMaterial> colliderMaterial);
  // A new box mesh along the stored spline. Throws std::invalid_argument for a step length
  // that is not positive.
  std::shared_ptr<platform::Mesh> GenerateSplineMesh();
  void CreateCap(const glm::vec3& pos, const glm::vec3& dir, const glm::vec3& normal,
                 bool isReverse);
  static void UpdateMeshCollider(platform::MeshCollider& meshCollider, const platform::Mesh& mesh,
                                 std::shared_ptr<platform::PhysicMaterial> physicMaterial);

 private:
  Settings settings_;
  platform::Ref<platform::MeshCollider> meshCollider_;
  BezierSpline* spline_ = nullptr;  // only during a generation call
  std::shared_ptr<platform::PhysicMaterial> colliderMaterial_;
  std::vector<glm::vec3> vertices_, normals_;
  std::vector<std::vector<int>> indices_;
  float width_ = 0.0f;
  float verticalOffset_ = 0.0f;
};

}  // namespace tarvo::Vantor::Gameplay
