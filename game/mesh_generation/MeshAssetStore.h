#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/render/Mesh.h"

namespace tarvo::Vantor::Gameplay {

// The authoring tools' store of generated meshes: glTF binaries under assets/meshes/, one
// folder per kind ("RailMeshes/", "RailColliders/"), named after the mesh. The game has none.
class MeshAssetStore {
 public:
  // `meshesRoot` is the assets/meshes folder.
  explicit MeshAssetStore(std::filesystem::path meshesRoot) : root_(std::move(meshesRoot)) {}

  // Where a mesh of this name is kept, e.g. RailMeshes/Rail.glb under the root.
  std::filesystem::path PathOf(const std::string& directory, const std::string& name) const;

  // Writes the mesh when `overwrite` is set or nothing is stored yet and returns it; otherwise
  // returns the stored mesh. Throws platform::MeshFileError.
  std::shared_ptr<platform::Mesh> SaveOrRetrieve(std::shared_ptr<platform::Mesh> mesh,
                                                 const std::string& directory,
                                                 bool overwrite) const;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace tarvo::Vantor::Gameplay
