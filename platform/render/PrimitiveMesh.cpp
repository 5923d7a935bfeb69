/*
 * Takes the mesh for the current fields from the shared cache, so a repeated call with unchanged
 * fields only looks it up again.
 */
#include "platform/render/PrimitiveMesh.h"

#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshFilter.h"

namespace platform {

// Nothing watches the fields, so code that changes them must call this again.
void PrimitiveMesh::Apply() {
  MeshFilter* filter = GetComponent<MeshFilter>();
  if (filter == nullptr) filter = &gameObject().AddComponent<MeshFilter>();
  filter->SetMesh(primitives::Shared(shape, size, radius));
}

void PrimitiveMesh::Reflect(content::TypeBuilder<PrimitiveMesh>& b) {
  b.Field("shape", &PrimitiveMesh::shape)
      .Field("size", &PrimitiveMesh::size)
      .Field("radius", &PrimitiveMesh::radius)
      .OnLoaded(&PrimitiveMesh::Apply);
}

}  // namespace platform
