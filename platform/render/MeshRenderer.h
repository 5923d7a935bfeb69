#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace platform {

// Draws the mesh of its object's MeshFilter, one material colour per submesh.
class MeshRenderer : public Component {
 public:
  // RGBA 0…1 as the surface looks in full light, one per submesh; a submesh past the end takes the
  // last colour, and with none the mesh is drawn light grey. Alpha is ignored: every material is
  // opaque.
  std::vector<glm::vec4> colors;
  // Whether the object casts a shadow on the surface under it.
  bool castShadows = true;
  // Draws the back of every triangle too: for open surfaces seen from either side, such as a
  // track piece whose end plate stands beyond the road. Closed meshes leave it off, so their
  // hidden inner faces cost no drawing.
  bool doubleSided = false;

  glm::vec4 ColorOf(int subMesh) const;

  static void Reflect(content::TypeBuilder<MeshRenderer>& b);

 private:
  friend class RenderModule;
  // The surface the renderer last found under this caster, kept while the caster stays where it
  // was and the surfaces below it do not change.
  struct ShadowSurface {
    glm::vec3 from{0.0f};
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    std::uint64_t stamp = 0;
    bool found = false;
    bool known = false;
  };
  ShadowSurface shadowSurface_;
};

}  // namespace platform
