/*
 * Connects meshes to content: the loader turns a file into a shared mesh, and the registered
 * MeshFilter type refers to it by path.
 */
#include "platform/render/MeshResource.h"

#include <memory>

#include "platform/content/ContentError.h"
#include "platform/content/TypeBuilder.h"
#include "platform/render/Glb.h"
#include "platform/render/MeshCodec.h"
#include "platform/render/MeshFilter.h"

namespace platform {

void RegisterMeshResourceLoader(content::Resources& resources) {
  resources.RegisterResourceLoader(
      "mesh", "meshes", [](const std::filesystem::path& file) -> std::shared_ptr<const void> {
        try {
          return std::make_shared<const Mesh>(ReadGlb(file));
        } catch (const MeshFileError& e) {
          // Rethrown as the content system's error type, keeping the message that names the file.
          throw content::ContentError(e.what());
        }
      });
}

void MeshFilter::Reflect(content::TypeBuilder<MeshFilter>& b) {
  // Field relies on the mesh codec from MeshCodec.h, included above.
  b.Field("mesh", &MeshFilter::mesh_);
}

void RegisterRenderMeshTypes() {
  content::TypeRegistry::Global().Register<MeshFilter>("platform.MeshFilter");
}

}  // namespace platform
