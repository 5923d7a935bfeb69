#pragma once

// Content codec of one field type. It brings in the JSON library, so only the .cpp files that
// list such fields include it, never a header.

#include <memory>
#include <string>

#include "platform/content/TypeBuilder.h"
#include "platform/render/Mesh.h"

namespace platform::content {

// A mesh asset, by its path under assets/meshes/ with its extension ("RailMeshes/Rail.glb");
// null for none. Loaded (once, shared) through the "mesh" resource loader while parsing.
template <>
struct Codec<std::shared_ptr<const Mesh>> {
  static std::string Name() { return "mesh"; }
  static Setter<std::shared_ptr<const Mesh>> Parse(const Json& v, ParseContext& ctx) {
    if (v.is_null()) return [](std::shared_ptr<const Mesh>& out, const Resolver&) { out.reset(); };
    if (!v.is_string()) ctx.Fail("expected a mesh path or null, got " + JsonKindName(v));
    auto mesh =
        std::static_pointer_cast<const Mesh>(ctx.LoadResource("mesh", v.get<std::string>()));
    return [mesh](std::shared_ptr<const Mesh>& out, const Resolver&) { out = mesh; };
  }
};

}  // namespace platform::content
