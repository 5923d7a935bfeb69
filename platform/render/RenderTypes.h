#pragma once

namespace platform {

// Registers the content types of drawing: platform.MeshFilter, platform.MeshRenderer,
// platform.PrimitiveMesh (with the enumeration platform.PrimitiveShape), platform.Camera,
// platform.DirectionalLight and platform.RenderSettings. Safe to call more than once.
void RegisterRenderTypes();

}  // namespace platform
