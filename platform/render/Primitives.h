#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "platform/render/Mesh.h"

namespace platform {

// Shapes of procedural meshes.
enum class PrimitiveShape { Box, Sphere, Cylinder, Cone, Capsule, RoundedBox };

// Meshes made in code, centred on the origin with y as the long axis, with normals and texture
// coordinates; one submesh. Triangles wind so that cross(b − a, c − a) points out of the shape.
namespace primitives {

// `size`: metres along x, y, z.
Mesh Box(const glm::vec3& size);
Mesh Sphere(float radius, int segments = 20, int rings = 10);
// `height`: metres along y, caps included.
Mesh Cylinder(float radius, float height, int segments = 20);
// Base at −height/2, tip at +height/2.
Mesh Cone(float radius, float height, int segments = 20);
// `height`: end to end along y, hemispheres included (at least 2 × radius).
Mesh Capsule(float radius, float height, int segments = 20, int capRings = 4);
// A box whose edges and corners are rounded with `radius` (clamped to half the smallest side).
Mesh RoundedBox(const glm::vec3& size, float radius, int cornerSegments = 2);

// One shared mesh per distinct shape and dimensions, so identical obstacles draw as one batch.
// `size`: box and rounded box extents; x the diameter and y the height of the round shapes
// (a sphere uses x). `radius`: the rounded box's edge radius.
std::shared_ptr<const Mesh> Shared(PrimitiveShape shape, const glm::vec3& size, float radius);

}  // namespace primitives
}  // namespace platform
