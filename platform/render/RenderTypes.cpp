/*
 * Enters the drawing types in the global content type registry, each under a fixed "platform."
 * name, once RegisterRenderMeshTypes has run.
 */
#include "platform/render/RenderTypes.h"

#include "platform/content/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/MeshResource.h"
#include "platform/render/PoseRig.h"
#include "platform/render/PrimitiveMesh.h"

namespace platform {

void RegisterRenderTypes() {
  auto& registry = content::TypeRegistry::Global();
  RegisterRenderMeshTypes();
  // The shapes are listed by hand, text name first and enumerator value second, so a new
  // PrimitiveShape needs its own row here before it can be known by name.
  registry.RegisterEnum<PrimitiveShape>(
      "platform.PrimitiveShape",
      {{"Box", static_cast<long long>(PrimitiveShape::Box)},
       {"Sphere", static_cast<long long>(PrimitiveShape::Sphere)},
       {"Cylinder", static_cast<long long>(PrimitiveShape::Cylinder)},
       {"Cone", static_cast<long long>(PrimitiveShape::Cone)},
       {"Capsule", static_cast<long long>(PrimitiveShape::Capsule)},
       {"RoundedBox", static_cast<long long>(PrimitiveShape::RoundedBox)}});
  registry.Register<MeshRenderer>("platform.MeshRenderer");
  registry.Register<PrimitiveMesh>("platform.PrimitiveMesh");
  registry.Register<Camera>("platform.Camera");
  registry.Register<DirectionalLight>("platform.DirectionalLight");
  registry.Register<RenderSettings>("platform.RenderSettings");
  // The records PartPose and PosedPart stand next to PoseRig, the type they belong to.
  registry.Register<PartPose>("platform.PartPose");
  registry.Register<PosedPart>("platform.PosedPart");
  registry.Register<PoseRig>("platform.PoseRig");
}

}  // namespace platform
