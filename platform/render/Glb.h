#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/render/Mesh.h"

namespace platform {

// A mesh file that cannot be written or read; the message names the file.
class MeshFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes a mesh as glTF 2.0 binary: one mesh of one triangle primitive per non-empty submesh,
// sharing POSITION, NORMAL and TEXCOORD_0; the submesh count and each primitive's submesh
// index travel in "extras". Creates missing parent directories. Throws MeshFileError.
void WriteGlb(const Mesh& mesh, const std::filesystem::path& file);

// Reads the first mesh of a glTF 2.0 binary (or text) file. Primitives must be triangle lists
// sharing one set of vertex attributes, as WriteGlb makes them. The file must hold all of its
// data (its binary chunk or data: URIs); a URI naming any other file is refused unread. Throws
// MeshFileError.
Mesh ReadGlb(const std::filesystem::path& file);

}  // namespace platform
