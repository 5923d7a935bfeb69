#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Lighting.h"
#include "platform/render/Mesh.h"

namespace platform {

// What one frame cost.
struct RenderStats {
  int drawCalls = 0;      // GL draw calls, sky and effects included
  int meshInstances = 0;  // submeshes drawn
  int batches = 0;        // instanced draws of meshes (one per mesh and submesh in view)
  int culled = 0;         // submeshes left out: their bounds lie outside the view
  std::size_t triangles = 0;
  std::size_t uploadedMeshes = 0;  // meshes living on the GPU
};

// A plane a billboard fades out into: the points p with dot(normal, p) = offset (world). The
// billboard is gone at the plane and at full strength `fade` metres above it.
struct GroundPlane {
  glm::vec3 normal{0.0f, 1.0f, 0.0f};  // unit, pointing to where the billboard shows
  float offset = -1e30f;               // none: far below everything
  float fade = 1.0f;                   // metres, above 0
};

// The view a frame is drawn from.
struct FrameCamera {
  glm::mat4 view{1.0f};        // world to camera space
  glm::mat4 projection{1.0f};  // camera to clip space
  glm::vec3 position{0.0f};    // world
};

// Draws a frame of meshes with a sky, a sun, ambient light, fog, blob shadows and additive
// billboards on the GL context current at construction. Meshes are uploaded on first sight and
// kept while anything else holds them; instances of one mesh and submesh are drawn in one call.
// Once the buffers have grown to a scene's size, a frame allocates nothing.
class Renderer {
 public:
  // Throws std::runtime_error when a shader does not build.
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Starts collecting a frame. `sunDirection`: world direction the light travels.
  void Begin(const FrameCamera& camera, const RenderEnvironment& environment,
             const glm::vec3& sunDirection, const glm::vec3& sunColor);
  // Each submesh k takes colors[min(k, count − 1)]; count 0 draws light grey. A mesh whose
  // bounds lie wholly outside the view is left out. Only the side a
  // triangle's winding faces is drawn (clockwise seen from the front, the way the primitives and
  // generators wind outwards), unless the mesh is `doubleSided` (an open surface seen from both
  // sides). A mirroring transform keeps the same side visible.
  void DrawMesh(const std::shared_ptr<const Mesh>& mesh, const glm::mat4& localToWorld,
                const glm::vec4* colors, std::size_t colorCount, bool doubleSided = false);
  // A soft dark disc lying on the horizontal plane through `centre` (world, metres).
  void DrawBlobShadow(const glm::vec3& centre, float radius);
  // A camera-facing glow at `centre` (world) `size` metres across: additive, or a soft disc
  // of `color` over what is behind it (alpha blended); either fades out towards its rim and into
  // `ground`.
  void DrawBillboard(const glm::vec3& centre, float size, const glm::vec4& color,
                     bool additive = true, const GroundPlane& ground = {});
  // Draws what was collected into `framebuffer`, a `size` pixels drawable.
  void End(unsigned framebuffer, glm::ivec2 size);

  const RenderStats& stats() const { return stats_; }
  // Frees the GPU copies of meshes nothing else holds any more.
  void ReleaseUnusedMeshes();

 private:
  struct GpuMesh;
  struct Instance;
  struct Quad;
  struct Batch {
    std::uint64_t group;     // the sort key without its instance index
    std::size_t begin, end;  // instances, in draw order
    float distance;          // from the camera to the nearest instance's bounds, metres
  };
  int Upload(const std::shared_ptr<const Mesh>& mesh);
  void DrawSky();
  void DrawMeshes();
  enum class QuadStyle { Shadow = 0, Disc = 1, Glow = 2 };  // uStyle of the quad shader
  void DrawQuads(const std::vector<Quad>& quads, QuadStyle style);

  unsigned meshProgram_ = 0, skyProgram_ = 0, quadProgram_ = 0;
  unsigned instanceBuffer_ = 0, quadBuffer_ = 0, quadVao_ = 0, skyVao_ = 0;
  std::size_t instanceCapacity_ = 0, quadCapacity_ = 0;  // bytes on the GPU

  std::vector<GpuMesh> meshes_;
  std::vector<int> freeSlots_;
  std::unordered_map<const Mesh*, int> slotOfMesh_;

  std::vector<Instance> instances_;  // in submission order
  std::vector<Instance> sorted_;     // in draw order
  std::vector<float> distances_;     // per instance in submission order
  std::vector<std::uint64_t> keys_;  // mesh slot, backdrop, faces, submesh, instance index
  std::vector<Batch> batches_;       // nearest first
  std::vector<Quad> shadows_, discs_, billboards_;

  FrameCamera camera_;
  glm::vec4 frustum_[6];  // planes of the view (world), inside where dot(xyz, p) + w ≥ 0
  RenderEnvironment environment_;
  glm::vec3 sunDirection_{0, -1, 0}, sunColor_{1.0f};
  RenderStats stats_;
  int culled_ = 0;  // in the frame being collected
};

}  // namespace platform
