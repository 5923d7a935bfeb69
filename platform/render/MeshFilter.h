#pragma once

#include <memory>

#include "platform/content/TypeBuilder.h"
#include "platform/core/Component.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshCodec.h"

namespace platform {

// Holds the mesh its object draws. Content names the mesh by its path under assets/meshes/.
class MeshFilter : public Component {
 public:
  const std::shared_ptr<const Mesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }

  static void Reflect(content::TypeBuilder<MeshFilter>& b) { b.Field("mesh", &MeshFilter::mesh_); }

 private:
  std::shared_ptr<const Mesh> mesh_;
};

}  // namespace platform
