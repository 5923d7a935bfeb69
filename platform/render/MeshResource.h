#pragma once

#include "platform/content/Resources.h"

namespace platform {

// Lets content reference meshes by path: resources of kind "mesh" are glTF files under
// assets/meshes/, read into shared, immutable platform::Mesh values.
void RegisterMeshResourceLoader(content::Resources& resources);

// Registers the mesh content types (platform.MeshFilter). Safe to call more than once.
void RegisterRenderMeshTypes();

}  // namespace platform
