#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "game/spline/BezierSpline.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

namespace tarvo::Vantor::Gameplay {

// Authoring tool: sweeps an elliptical cross-section along a spline and closes both ends with
// flat caps. Submeshes: 0 body, 1 start cap, 2 end cap. Nothing calls it during play.
class SplineTubeMeshGenerator : public platform::Component {
 public:
  platform::Ref<BezierSpline> spline;
  platform::Ref<platform::MeshFilter> meshFilter;
  float radiusY = 0.4f;                 // along the ring's up direction
  float radiusX = 0.4f;                 // along the ring's side direction
  int radialResolution = 6;             // vertices per ring, at least 3
  float lengthResolution = 2.0f;        // rings per unit of length
  glm::vec3 forward{0.0f, 0.0f, 1.0f};  // the side direction flips where the track runs against it
  float binormalUpAngleAllowance = 10.0f;  // degrees; nearer to up the previous side is reused
  float uvTileDistance = 1.0f;             // track distance per texture repeat
  // Written by each generation: the highest ring centre y plus radiusY and the lowest minus it,
  // in the spline's local space.
  float highestPointLocal = 0.0f;
  float lowestPointLocal = 0.0f;

  static void Reflect(platform::content::TypeBuilder<SplineTubeMeshGenerator>& b);

  // The mesh filter's mesh becomes GenerateMesh(0).
  virtual void CreateMesh();
  // A new tube whose centre line is shifted sideways by `splineOffset`; null when the spline
  // is shorter than one ring spacing (1 / lengthResolution). Throws std::invalid_argument,
  // naming the setting, for fewer than 3 radial vertices, a lengthResolution or uvTileDistance
  // that is not a positive number, or a radius, angle allowance or offset that is not finite.
  std::shared_ptr<platform::Mesh> GenerateMesh(float splineOffset);
  // Fills both caps' vertices from `startVertIdx` and their triangle lists.
  void CreateCaps(int startVertIdx, float splineOffset);

  float stepLength() const { return stepLength_; }
  const glm::vec3& prevBinormal() const { return prevBinormal_; }

 protected:
  // Throws std::invalid_argument naming the first setting no tube can be built from.
  void CheckSettings() const;
  // Reads the spline's current length; needs valid settings.
  bool IsShorterThanRingSpacing() const;

  float stepLength_ = 0.0f;
  std::shared_ptr<platform::Mesh> mesh_;
  std::vector<glm::vec3> vertices_, normals_;
  std::vector<glm::vec2> uvs_;
  std::vector<int> bodyTriIndices_, startCapTriIndices_, endCapTriIndices_;
  glm::vec3 prevBinormal_{0.0f};  // kept from one generation to the next
};

}  // namespace tarvo::Vantor::Gameplay
