#pragma once

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/render/Primitives.h"

namespace platform {

// Gives its object's MeshFilter (added when missing) a procedural mesh, so content can show
// shapes without mesh files. Objects with the same shape and dimensions share a mesh. Content
// applies it when it builds the object, active or not, so pieces switched on during play find
// their mesh made; Awake applies it again for components added in code.
class PrimitiveMesh : public Component {
 public:
  PrimitiveShape shape = PrimitiveShape::Box;
  // Metres: box and rounded box extents; x the diameter and y the height of the round shapes.
  glm::vec3 size{1.0f};
  float radius = 0.1f;  // metres, the rounded box's edge radius

  // Makes the mesh from the fields and hands it to the MeshFilter.
  void Apply();

  static void Reflect(content::TypeBuilder<PrimitiveMesh>& b);

 protected:
  void Awake() override { Apply(); }
};

}  // namespace platform
