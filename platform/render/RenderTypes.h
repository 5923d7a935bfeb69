#pragma once

namespace platform {

// Registers the content types of drawing: platform.MeshFilter, platform.MeshRenderer,
// platform.PrimitiveMesh (with the enumeration platform.PrimitiveShape), platform.Camera,
// platform.DirectionalLight, platform.RenderSettings and platform.PoseRig (with its records
// platform.PosedPart and platform.PartPose). Safe to call more than once.
void RegisterRenderTypes();

}  // namespace platform
