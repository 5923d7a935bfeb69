#pragma once

// Content codec of one field type. It brings in the JSON library, so only the .cpp files that
// list such fields include it, never a header.

#include <memory>
#include <string>

#include "platform/content/TypeBuilder.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/render/Mesh.h"

namespace platform::content {

// A mesh collider's triangles, named as a mesh filter names its mesh: the path of a mesh asset
// under assets/meshes/ with its extension ("RailColliders/Rail_Collider.glb"); null for none.
// Read through the "mesh" resource loader while parsing.
template <>
struct Codec<std::shared_ptr<const CollisionMesh>> {
  static std::string Name() { return "mesh"; }
  static Setter<std::shared_ptr<const CollisionMesh>> Parse(const Json& v, ParseContext& ctx) {
    if (v.is_null())
      return [](std::shared_ptr<const CollisionMesh>& out, const Resolver&) { out.reset(); };
    if (!v.is_string()) ctx.Fail("expected a mesh path or null, got " + JsonKindName(v));
    const auto mesh =
        std::static_pointer_cast<const Mesh>(ctx.LoadResource("mesh", v.get<std::string>()));
    auto triangles = MakeCollisionMesh(*mesh);
    return [triangles](std::shared_ptr<const CollisionMesh>& out, const Resolver&) {
      out = triangles;
    };
  }
};

}  // namespace platform::content
