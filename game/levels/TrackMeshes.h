#pragma once

#include <memory>

#include "game/levels/SplineWorkspace.h"
#include "platform/render/Mesh.h"

namespace tarvo::Vantor::Levels {

// The visible road swept along a track: a surface, a wall under each edge and end plates.
struct RoadMeshOptions {
  float stepLength = 1.0f;  // metres between cross-sections
  float width = 2.0f;       // half-width, metres from the centre line to an edge
  float height = 0.5f;      // wall depth, metres
  int uvStepSuperSteps = 1;
  bool zeroHeightBase = false;
};

// The road's collider: boxes swept along the track with their tops on the surface.
struct ColliderMeshOptions {
  float height = 1.0f;          // box thickness, metres
  float stepLength = 0.3f;      // metres between box sections
  float boxWidth = 4.8f;        // full width, metres
  float verticalOffset = 0.4f;  // the top above the centre line, metres
};

// Both sweep the workspace's spline (rendered first) and return the mesh named after the
// spline's object; nullptr when the spline is too short for one. Throw std::invalid_argument
// naming the option for sizes that are not positive.
std::shared_ptr<const platform::Mesh> MakeRoadMesh(SplineWorkspace& workspace,
                                                   const RoadMeshOptions& options);
std::shared_ptr<const platform::Mesh> MakeColliderMesh(SplineWorkspace& workspace,
                                                       const ColliderMeshOptions& options);

}  // namespace tarvo::Vantor::Levels
