/*
 * Keeps generated meshes as files, writing a mesh out or reading back the one stored under its
 * name.
 */
#include "game/mesh_generation/MeshAssetStore.h"

#include "platform/render/Glb.h"

namespace tarvo::Vantor::Gameplay {

std::filesystem::path MeshAssetStore::PathOf(const std::string& directory,
                                             const std::string& name) const {
  return root_ / directory / (name + ".glb");
}

std::shared_ptr<platform::Mesh> MeshAssetStore::SaveOrRetrieve(std::shared_ptr<platform::Mesh> mesh,
                                                               const std::string& directory,
                                                               bool overwrite) const {
  // The mesh is used for its name even when the stored copy is returned, so it must not be null.
  const auto file = PathOf(directory, mesh->name);
  if (overwrite || !std::filesystem::exists(file)) {
    platform::WriteGlb(*mesh, file);
    return mesh;
  }
  // The mesh passed in is dropped here, and each such call reads the file into a new object.
  return std::make_shared<platform::Mesh>(platform::ReadGlb(file));
}

}  // namespace tarvo::Vantor::Gameplay
