#pragma once

#include <memory>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/render/Mesh.h"

namespace platform {

// Holds the mesh its object draws. Content names the mesh by its path under assets/meshes/.
class MeshFilter : public Component {
 public:
  const std::shared_ptr<const Mesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }

  static void Reflect(content::TypeBuilder<MeshFilter>& b);

 private:
  std::shared_ptr<const Mesh> mesh_;
};

}  // namespace platform
