/*
 * Queues a frame's meshes, shadows and billboards as plain records, then turns them into instanced
 * OpenGL ES 3 draws. Begin stores the camera, frustum planes and light and empties the queues; the
 * Draw calls that follow append to them, with DrawMesh also uploading a mesh the first time it is
 * seen. End clears the target and draws meshes, then sky, then shadows, discs and glows, an order
 * that lets the depth buffer spare hidden sky and lets the blended quads lie over a finished
 * picture. Mesh instances are grouped by sorting 64-bit keys, so equal submeshes share one draw.
 * Construction, destruction, uploads, releases and End need the GL context current.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/GlProgram.h"

namespace platform {

// One slot of meshes_. A released slot stays in the array with a null mesh, listed in freeSlots_,
// so the slot numbers of other meshes do not move.
struct Renderer::GpuMesh {
  std::shared_ptr<const Mesh> mesh;  // keeps the address from being reused while cached
  GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
  struct Range {
    std::size_t firstIndex;
    GLsizei count;
  };
  // Holds an entry for empty submeshes too, so the submesh number in a sort key can index it
  // directly.
  std::vector<Range> subMeshes;
};

// Copied to the GPU byte for byte and read as eight vec4 attributes at locations 2 to 9: four for
// the model matrix, one colour, three for the normals, 128 bytes in all. A changed field or order
// needs the same change in the mesh vertex shader and kInstanceAttributes.
struct Renderer::Instance {
  glm::mat4 model;
  glm::vec4 color;
  glm::vec4 normal0, normal1, normal2;  // columns of the normal matrix
};

// Read by the GPU as three vec4 attributes at locations 1 to 3. The w of centreAndSize is half the
// quad's width, because the corners it scales run from -1 to 1.
struct Renderer::Quad {
  glm::vec4 centreAndSize;
  glm::vec4 color;
  glm::vec4 ground;  // normal and offset of the ground plane, over its fade distance
};

namespace {

// The vector from the camera to the vertex goes on to the fragment shader, which uses its
// direction to pick the visible side and its length for fog. The normal leaves here at whatever
// length the matrix gives it and is normalised per pixel.
constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aNormal0;
layout(location = 8) in vec4 aNormal1;
layout(location = 9) in vec4 aNormal2;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
out vec3 vNormal;
out vec3 vIncident;
flat out vec3 vColor;  // one per instance: nothing to interpolate
void main() {
  vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
  vIncident = world.xyz - uCameraPosition;
  vNormal = mat3(aNormal0.xyz, aNormal1.xyz, aNormal2.xyz) * aNormal;
  vColor = aColor.rgb;
  gl_Position = uViewProjection * world;
}
)";

// A surface facing the sun gets 0.8 + 0.2 = 1 of its light, one edge-on gets 0.2, and light ends
// where the cosine falls to -0.25. Ambient runs from the ground's colour at n.y = -1 to the sky's
// at 1. Fog is squared to begin gently: halfway through its range it covers 0.5 × 0.5 = a quarter.
constexpr const char* kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in vec3 vIncident;
flat in vec3 vColor;
uniform vec3 uToLight;    // towards the sun, over 1.25: the light wraps a quarter past the side
uniform vec3 uLightColor; // times 0.7
uniform vec3 uAmbientMiddle;  // halfway between the ground's and the sky's ambient light
uniform vec3 uAmbientRise;    // half the way from the ground's to the sky's
uniform vec3 uFogColor;
uniform vec2 uFog;  // metres where fog begins, 1 / metres over which it thickens (0: no fog)
out vec4 fragColor;
// Every pixel of a mesh runs this, so what does not change across the frame is worked out once
// on the CPU.
void main() {
  vec3 n = normalize(vNormal);
  // Open meshes (track surfaces) are seen from both sides.
  n = faceforward(n, vIncident, n);
  float wrap = clamp(dot(n, uToLight) + 0.2, 0.0, 1.0);
  vec3 ambient = uAmbientMiddle + uAmbientRise * n.y;
  vec3 lit = vColor * (ambient + uLightColor * wrap);
  float fog = clamp((length(vIncident) - uFog.x) * uFog.y, 0.0, 1.0);
  fragColor = vec4(mix(lit, uFogColor, fog * fog), 1.0);
}
)";

// The part of the view above the horizon as a fan of up to five corners, at the far plane: drawn
// after the meshes with the depth test, it shades only the sky that nothing covers. Below the
// horizon the sky is its horizon colour, which the frame is cleared to.
constexpr const char* kSkyVertex = R"(#version 300 es
uniform vec2 uCorners[5];
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
// The ray from the camera to the far plane, times the far point's w: unlike the point itself it
// runs linearly across the view, so fragments need not divide, and w has one sign over the view.
out vec3 vRay;
void main() {
  vec2 p = uCorners[gl_VertexID];
  vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
  vRay = (far.xyz - uCameraPosition * far.w) * sign(far.w);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The ray's length varies across the view, so it is normalised per pixel; rise is then the sine of
// the angle above the horizon. At 30 degrees that is 0.5, and 0.5 to the power 0.6 mixes in about
// 0.66 of the top colour.
constexpr const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
  float rise = vRay.y * inversesqrt(dot(vRay, vRay));
  float t = pow(clamp(rise, 0.0, 1.0), 0.6);
  fragColor = vec4(mix(uHorizon, uTop, t), 1.0);
}
)";

// Pulling a glow forward shrinks it in the same proportion: radius 1 at distance 10 moves by 2 and
// becomes 0.8 at distance 8, the same apparent size. The pull stops at half the distance, so a
// glow close to the camera cannot pass it.
constexpr const char* kQuadVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentreAndSize;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aGround;
uniform mat4 uViewProjection;
uniform vec3 uAxisX;
uniform vec3 uAxisY;
uniform vec3 uCameraPosition;
uniform highp int uStyle;  // 0 shadow, 1 disc, 2 glow
out vec2 vCorner;
out vec4 vColor;
// Height over the ground, in units of the distance over which the quad fades into it.
out float vRise;
void main() {
  vec3 centre = aCentreAndSize.xyz;
  float size = aCentreAndSize.w;
  if (uStyle == 2) {
    // A glow sits where something was hit, half inside it or on the ground: brought towards
    // the camera by its diameter (which also lifts it over the ground under a camera looking
    // down), at the same place and size on screen, the surfaces around it do not cut it.
    vec3 toCamera = uCameraPosition - centre;
    float distance = length(toCamera);
    if (distance > 1e-4) {
      float pull = min(2.0 * size, distance * 0.5);
      centre += toCamera / distance * pull;
      size *= (distance - pull) / distance;
    }
  } else if (uStyle == 1) {
    // A disc covers what it passes, so it is not brought forward; it rises by half its radius
    // instead, a dome of fire on the ground where it started that climbs as it grows.
    centre.y += 0.5 * size;
  }
  vec3 world = centre + (uAxisX * aCorner.x + uAxisY * aCorner.y) * size;
  vCorner = aCorner;
  vColor = aColor;
  vRise = dot(aGround.xyz, world) - aGround.w;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Must agree with the blend modes in DrawQuads: a glow multiplies its alpha into the colour here
// because it is added as it is, while discs and shadows leave alpha for the blend to apply.
// Shadows do not use vRise, since they lie on the ground and would fade away entirely.
constexpr const char* kQuadFragment = R"(#version 300 es
precision highp float;
in vec2 vCorner;
in vec4 vColor;
in float vRise;
uniform highp int uStyle;
out vec4 fragColor;
void main() {
  // Every style fades to nothing at r = 1, so the corners past it blend in nothing.
  float r = min(length(vCorner), 1.0);
  // Nothing left where the quad meets the ground, so no straight cut shows there.
  float ground = smoothstep(0.0, 1.0, vRise);
  if (uStyle == 2) {
    float glow = (1.0 - smoothstep(0.0, 1.0, r)) * ground;
    fragColor = vec4(vColor.rgb * vColor.a * glow, 1.0);
  } else if (uStyle == 1) {
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.2, 1.0, r)) * ground);
  } else {
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.35, 1.0, r)));
  }
}
)";

// Looks the name up at each use. A name the linked program does not use gives -1, which the
// glUniform calls silently ignore.
GLint Uniform(GLuint program, const char* name) {
  return glGetUniformLocation(program, name);
}

// Grows a dynamic buffer to hold `bytes` and fills it, replacing the old storage so the driver
// need not wait for draws still reading it.
void Stream(GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // At least doubles when it grows, so a slowly rising count seldom reallocates: from 1000 bytes,
  // a need of 1200 gives 2000, and a need of 3000 gives 3000. The capacity does not shrink.
  if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
  // The buffer is left bound to GL_ARRAY_BUFFER on return.
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Which faces of a batch are drawn; part of the sort key, so each batch has one.
enum class Faces : std::uint64_t {
  Front = 0,     // clockwise on screen, as meshes are wound
  Mirrored = 1,  // a transform with a negative determinant turns the winding round
  Both = 2,      // double-sided
};

// Sort key: mesh slot (21 bits), backdrop (1), faces (2), submesh (12), instance index (28).
constexpr int kIndexBits = 28;
constexpr int kSubMeshBits = 12;
// Wide enough for the values of Faces, 0 to 2; a further value beyond 3 would run into the
// backdrop bit.
constexpr int kFacesBits = 2;
// Counted in the group, the key without its instance index: submesh in bits 0 to 11, faces in 12
// and 13, backdrop in 14, slot from 15 up. In the whole key the slot starts at bit 43.
constexpr int kSlotShift = kSubMeshBits + kFacesBits + 1;
// Recovers the instance's place in instances_ and distances_ from a key. Places must stay below
// 2^28, or they would change the submesh bits above.
constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kIndexBits) - 1;
// An instance wider than this (metres, across x or z) is a backdrop, such as the ground under a
// level: batched apart from smaller instances of its mesh, so it is drawn after what stands on
// it and the depth test spares the pixels they cover.
constexpr float kBackdropSize = 200.0f;

// The world box around a mesh's bounds under a transform.
Bounds WorldBounds(const Bounds& local, const glm::mat4& localToWorld) {
  // Taking absolute values of the matrix adds up how far each local axis can reach along each
  // world axis. A cube of half-size 1 turned 45 degrees about y gets half-sizes of about 1.41, 1
  // and 1.41: the box may be looser than the mesh but still encloses it.
  const glm::mat3 m(localToWorld);
  const glm::mat3 absolute(glm::abs(m[0]), glm::abs(m[1]), glm::abs(m[2]));
  return {glm::vec3(localToWorld * glm::vec4(local.center, 1.0f)), absolute * local.extents};
}

// Whether a box lies wholly on the outer side of one of the planes.
bool Outside(const Bounds& box, const glm::vec4 (&planes)[6]) {
  // Planes face inwards, and the box is out when even its corner furthest inwards is behind one.
  // For the plane x ≥ 0 and half-size 2, a centre at x = -3 is out (-3 < -2) and one at -1 is
  // kept. The normals need no unit length, as both sides scale alike. A box beyond a corner of the
  // view can pass all six tests, which only costs a needless draw.
  for (const glm::vec4& p : planes) {
    const glm::vec3 n(p);
    if (glm::dot(n, box.center) + p.w < -glm::dot(glm::abs(n), box.extents)) return true;
  }
  return false;
}

// Distance from a point to the nearest point of a box (0 inside it).
float DistanceTo(const Bounds& box, const glm::vec3& point) {
  // Axes on which the point is within the box count as 0. From (4, 5, 0) to a box of half-size 1
  // at the origin the excess is (3, 4, 0), so the distance is 5.
  return glm::length(glm::max(glm::abs(point - box.center) - box.extents, glm::vec3(0.0f)));
}

// The corners, in normalised device coordinates, of the part of the view whose rays rise above
// the horizon; returns how many (0 when the view shows no sky, else 3 to 5, in fan order).
int SkyCorners(const glm::mat4& inverseViewProjection, const glm::vec3& cameraPosition,
               glm::vec2 (&out)[5]) {
  // A far-plane point's height over the camera, times its homogeneous w, is linear across the
  // view, and w has one sign over it.
  const glm::vec3 yRow(inverseViewProjection[0].y, inverseViewProjection[1].y,
                       inverseViewProjection[2].y + inverseViewProjection[3].y);
  // On the far plane z and w are both 1, so the last two columns add into one constant term, and a
  // dot product with (x, y, 1) gives the value at any point of the view.
  const glm::vec3 wRow(inverseViewProjection[0].w, inverseViewProjection[1].w,
                       inverseViewProjection[2].w + inverseViewProjection[3].w);
  // The constant term is w at the middle of the view, and its sign holds for the whole view. It
  // lets rise be compared with 0 without dividing by w.
  const float sign = wRow.z < 0.0f ? -1.0f : 1.0f;
  auto rise = [&](const glm::vec2& p) {
    const glm::vec3 q(p, 1.0f);
    return sign * (glm::dot(yRow, q) - cameraPosition.y * glm::dot(wRow, q));
  };
  // Listed going round the view, so the corners and crossings found along the edges come out in
  // fan order.
  static constexpr glm::vec2 kView[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 &a = kView[i], &b = kView[(i + 1) % 4];
    const float ra = rise(a), rb = rise(b);
    if (ra >= 0.0f) out[count++] = a;
    // Adds the point where an edge crosses the horizon; the differing signs keep ra - rb from
    // being 0. For a level camera with rises of -1 below and 1 above, the right edge crosses at -1
    // / -2 = 0.5, which is (1, 0), and the result is the upper half of the view. A rolled camera
    // with three corners in the sky gives five points.
    if ((ra >= 0.0f) != (rb >= 0.0f) && count < 5) out[count++] = a + (b - a) * (ra / (ra - rb));
  }
  return count >= 3 ? count : 0;
}

// These counts set only the starting room; the lists grow past them when a frame needs it.
constexpr std::size_t kReservedInstances = 2048;
constexpr std::size_t kReservedQuads = 4096;  // shadows, and bursts of seven glows each
// Locations 0 and 1 are the vertex's own position and normal; the instance's attributes follow
// them.
constexpr int kInstanceFirstAttribute = 2;
constexpr int kInstanceAttributes = 8;

}  // namespace

Renderer::Renderer() {
  // Room for a busy level from the start, so objects appearing in play (fragments, bursts) do not
  // grow the lists mid-level.
  instances_.reserve(kReservedInstances);
  distances_.reserve(kReservedInstances);
  batches_.reserve(kReservedInstances);
  sorted_.reserve(kReservedInstances);
  keys_.reserve(kReservedInstances);
  shadows_.reserve(kReservedQuads);
  discs_.reserve(kReservedQuads);
  billboards_.reserve(kReservedQuads);
  meshProgram_ = LinkProgram(kMeshVertex, kMeshFragment);
  skyProgram_ = LinkProgram(kSkyVertex, kSkyFragment);
  quadProgram_ = LinkProgram(kQuadVertex, kQuadFragment);
  glGenBuffers(1, &instanceBuffer_);
  glGenBuffers(1, &quadBuffer_);
  // Stays without attributes: the sky's vertex shader takes its corners from a uniform by
  // gl_VertexID, but a vertex array is still bound for the draw.
  glGenVertexArrays(1, &skyVao_);

  // In triangle strip order: bottom left, bottom right, top left, top right. They span -1 to 1, so
  // a quad's size acts as a radius.
  static constexpr float kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenVertexArrays(1, &quadVao_);
  glBindVertexArray(quadVao_);
  GLuint corners = 0;
  glGenBuffers(1, &corners);
  glBindBuffer(GL_ARRAY_BUFFER, corners);
  glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
  // Only the corners are set here. The per-quad attributes 1 to 3 are pointed at quadBuffer_ in
  // DrawQuads.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);
  // The vertex array keeps the buffer alive.
  glDeleteBuffers(1, &corners);
}

Renderer::~Renderer() {
  // Released slots hold the name 0, which GL's delete calls ignore, so they need no check.
  for (auto& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vertexBuffer);
    glDeleteBuffers(1, &m.indexBuffer);
  }
  glDeleteVertexArrays(1, &quadVao_);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteBuffers(1, &quadBuffer_);
  glDeleteProgram(meshProgram_);
  glDeleteProgram(skyProgram_);
  glDeleteProgram(quadProgram_);
}

void Renderer::Begin(const FrameCamera& camera, const RenderEnvironment& environment,
                     const glm::vec3& sunDirection, const glm::vec3& sunColor) {
  // Kept before anything is queued, because DrawMesh culls and measures distances against this
  // camera.
  camera_ = camera;
  // The clip volume −w ≤ x, y, z ≤ w, as planes in the world: the fourth row of the view
  // projection plus or minus each of the others.
  const glm::mat4 m = glm::transpose(camera.projection * camera.view);
  // The transpose makes m[k] the k-th row. Each plane faces inwards: a point is inside when the
  // dot product with its xyz, plus w, is at least 0. Outside relies on that sign.
  for (int axis = 0; axis < 3; ++axis) {
    frustum_[2 * axis] = m[3] + m[axis];
    frustum_[2 * axis + 1] = m[3] - m[axis];
  }
  culled_ = 0;
  environment_ = environment;
  const float length = glm::length(sunDirection);
  // A direction of almost no length falls back to light from straight above instead of dividing by
  // zero and spreading NaN into the shading.
  sunDirection_ = length > 1e-5f ? sunDirection / length : glm::vec3(0, -1, 0);
  sunColor_ = sunColor;
  // Clearing keeps the capacity, so later frames of the same size allocate nothing for these
  // lists.
  instances_.clear();
  distances_.clear();
  keys_.clear();
  shadows_.clear();
  discs_.clear();
  billboards_.clear();
}

int Renderer::Upload(const std::shared_ptr<const Mesh>& mesh) {
  const Mesh& m = *mesh;
  std::vector<float> interleaved;
  interleaved.reserve(m.vertexCount() * 6);
  std::vector<glm::vec3> normals = m.normals();
  // A list of the wrong length counts as no normals, since the loop below reads one for each
  // vertex.
  if (normals.size() != m.vertexCount()) {
    // Smooth normals from the faces when the mesh brings none.
    normals.assign(m.vertexCount(), glm::vec3(0.0f));
    const auto& v = m.vertices();
    for (int s = 0; s < m.subMeshCount(); ++s) {
      const auto& t = m.GetTriangles(s);
      // Stops at the last whole triangle, so one or two leftover indices are not read as a face.
      for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        // Left unnormalised: its length is twice the triangle's area, so large faces weigh more in
        // a shared vertex's normal. Vertices duplicated along an edge are not joined and keep the
        // edge sharp.
        const glm::vec3 n =
            glm::cross(v[static_cast<std::size_t>(t[i + 1])] - v[static_cast<std::size_t>(t[i])],
                       v[static_cast<std::size_t>(t[i + 2])] - v[static_cast<std::size_t>(t[i])]);
        for (int k = 0; k < 3; ++k)
          normals[static_cast<std::size_t>(t[i + static_cast<std::size_t>(k)])] += n;
      }
    }
  }
  for (std::size_t i = 0; i < m.vertexCount(); ++i) {
    const glm::vec3& p = m.vertices()[i];
    interleaved.insert(interleaved.end(),
                       {p.x, p.y, p.z, normals[i].x, normals[i].y, normals[i].z});
  }
  std::vector<std::uint32_t> indices;
  indices.reserve(m.indexCount());
  GpuMesh gpu;
  gpu.mesh = mesh;
  for (int s = 0; s < m.subMeshCount(); ++s) {
    const auto& t = m.GetTriangles(s);
    // Recorded before the indices are appended, so the current size is the submesh's start:
    // submeshes of 6 and 12 indices get (0, 6) and (6, 12) in the shared index buffer.
    gpu.subMeshes.push_back({indices.size(), static_cast<GLsizei>(t.size())});
    indices.insert(indices.end(), t.begin(), t.end());
  }
  glGenVertexArrays(1, &gpu.vao);
  glBindVertexArray(gpu.vao);
  glGenBuffers(1, &gpu.vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
               interleaved.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Each vertex takes 24 bytes: the position in the first 12, the normal in the next.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glGenBuffers(1, &gpu.indexBuffer);
  // The vertex array remembers this binding, so it must be made while gpu.vao is bound; the draw
  // then needs no index buffer of its own.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  // Makes these attributes advance once per instance. Their pointers are set in DrawMeshes,
  // because they depend on where a batch starts in the instance buffer.
  for (int a = 0; a < kInstanceAttributes; ++a) {
    glEnableVertexAttribArray(static_cast<GLuint>(kInstanceFirstAttribute + a));
    glVertexAttribDivisor(static_cast<GLuint>(kInstanceFirstAttribute + a), 1);
  }
  glBindVertexArray(0);

  int slot;
  // Filling a freed slot first keeps slot numbers small, which matters because a key has only 21
  // bits for them.
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
    meshes_[static_cast<std::size_t>(slot)] = std::move(gpu);
  } else {
    slot = static_cast<int>(meshes_.size());
    meshes_.push_back(std::move(gpu));
  }
  // The map is keyed by the bare address, which stays valid because the slot shares ownership of
  // the mesh.
  slotOfMesh_[mesh.get()] = slot;
  return slot;
}

// Call it after End and before the next frame's meshes are queued: the keys name slots but do not
// hold their meshes, so a slot emptied in between would be drawn without its data.
void Renderer::ReleaseUnusedMeshes() {
  for (std::size_t slot = 0; slot < meshes_.size(); ++slot) {
    GpuMesh& m = meshes_[slot];
    // A count of 1 means the cache is the last owner. Slots already empty are skipped, or they
    // would enter freeSlots_ twice and be handed to two meshes.
    if (m.mesh == nullptr || m.mesh.use_count() > 1) continue;
    // Done before the slot is reset, while the mesh's address is still at hand.
    slotOfMesh_.erase(m.mesh.get());
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vertexBuffer);
    glDeleteBuffers(1, &m.indexBuffer);
    m = GpuMesh{};
    freeSlots_.push_back(static_cast<int>(slot));
  }
}

void Renderer::DrawMesh(const std::shared_ptr<const Mesh>& mesh, const glm::mat4& localToWorld,
                        const glm::vec4* colors, std::size_t colorCount, bool doubleSided) {
  if (mesh == nullptr || mesh->vertexCount() == 0) return;
  const auto found = slotOfMesh_.find(mesh.get());
  const int slot = found != slotOfMesh_.end() ? found->second : Upload(mesh);
  const glm::mat3 linear(localToWorld);
  // Keeps normals perpendicular under uneven scale. Scaled by 2 along x, a slope running along (1,
  // -1, 0) becomes (2, -1, 0), and its normal (1, 1, 0) becomes (0.5, 1, 0): their dot product is
  // still 0.
  const glm::mat3 normal = glm::inverseTranspose(linear);
  // Double-sided is tested first, since with both faces drawn the winding no longer matters.
  const Faces faces = doubleSided                    ? Faces::Both
                      : glm::determinant(linear) < 0 ? Faces::Mirrored
                                                     : Faces::Front;
  const Bounds world = WorldBounds(mesh->bounds(), localToWorld);
  // Uploaded all the same, so a mesh that comes into view later costs its frame nothing.
  if (Outside(world, frustum_)) {
    // Counts submeshes rather than objects.
    culled_ += mesh->subMeshCount();
    return;
  }
  const bool backdrop = 2.0f * glm::max(world.extents.x, world.extents.z) > kBackdropSize;
  const float distance = DistanceTo(world, camera_.position);
  // Packs what one draw must have in common. Slot 3, no backdrop, Mirrored gives 3 × 32768 + 4096
  // = 102400, and submesh 2 then makes it 102402.
  const std::uint64_t group = static_cast<std::uint64_t>(slot) << kSlotShift |
                              static_cast<std::uint64_t>(backdrop) << (kSlotShift - 1) |
                              static_cast<std::uint64_t>(faces) << kSubMeshBits;
  // Submeshes past the 4096th are not drawn, as their numbers would run into the faces bits.
  const int subMeshes = std::min(mesh->subMeshCount(), 1 << kSubMeshBits);
  for (int s = 0; s < subMeshes; ++s) {
    // Skipping does not renumber the rest, so later submeshes keep their own colours.
    if (mesh->GetTriangles(s).empty()) continue;
    // The zero case must come first: colorCount - 1 is unsigned and would wrap to a huge number.
    const glm::vec4 color = colorCount == 0
                                ? glm::vec4(0.8f, 0.8f, 0.8f, 1.0f)
                                : colors[std::min(static_cast<std::size_t>(s), colorCount - 1)];
    // The same index serves instances_ and distances_, so both must gain exactly one entry for
    // each key.
    const auto index = static_cast<std::uint64_t>(instances_.size());
    keys_.push_back((group | static_cast<std::uint64_t>(s)) << kIndexBits | index);
    instances_.push_back({localToWorld, color, glm::vec4(normal[0], 0.0f),
                          glm::vec4(normal[1], 0.0f), glm::vec4(normal[2], 0.0f)});
    distances_.push_back(distance);
  }
}

void Renderer::DrawBlobShadow(const glm::vec3& centre, float radius) {
  // Fills the ground attribute that all quads carry; the shadow style does not read it.
  const GroundPlane none;
  shadows_.push_back({glm::vec4(centre, radius), glm::vec4(0, 0, 0, environment_.shadowStrength),
                      glm::vec4(none.normal, none.offset)});
}

void Renderer::DrawBillboard(const glm::vec3& centre, float size, const glm::vec4& color,
                             bool additive, const GroundPlane& ground) {
  // Dividing the plane by the fade distance lets the shader read height in fade units: 0.25 m up
  // with a fade of 0.5 m gives 0.5, half visible. The floor avoids dividing by 0. The size is
  // halved below because it is a full width, unlike a shadow's radius.
  const float fade = std::max(ground.fade, 1e-3f);
  (additive ? billboards_ : discs_)
      .push_back(
          {glm::vec4(centre, size * 0.5f), color, glm::vec4(ground.normal, ground.offset) / fade});
}

void Renderer::End(unsigned framebuffer, glm::ivec2 size) {
  const std::size_t uploaded = stats_.uploadedMeshes;
  stats_ = {};
  stats_.uploadedMeshes = uploaded;
  stats_.culled = culled_;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // Must come before the clear, which leaves the depth buffer untouched while depth writes are
  // off.
  glDepthMask(GL_TRUE);
  glClearColor(environment_.skyHorizonColor.r, environment_.skyHorizonColor.g,
               environment_.skyHorizonColor.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawMeshes();
  DrawSky();
  DrawQuads(shadows_, QuadStyle::Shadow);
  DrawQuads(discs_, QuadStyle::Disc);
  DrawQuads(billboards_, QuadStyle::Glow);
  glBindVertexArray(0);
  // Meshes held on the GPU now, not those uploaded this frame: freed slots still count in
  // meshes_.size() and are taken off.
  stats_.uploadedMeshes = meshes_.size() - freeSlots_.size();
}

void Renderer::DrawSky() {
  const glm::mat4 inverse = glm::inverse(camera_.projection * camera_.view);
  glm::vec2 corners[5];
  const int count = SkyCorners(inverse, camera_.position, corners);
  if (count == 0) return;
  glEnable(GL_DEPTH_TEST);
  // The sky lies at depth 1, exactly what the clear left, so GL_LESS would reject all of it.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glUseProgram(skyProgram_);
  // Only the corners in use are sent; the draw below makes gl_VertexID run over that same count.
  glUniform2fv(Uniform(skyProgram_, "uCorners"), count, glm::value_ptr(corners[0]));
  glUniformMatrix4fv(Uniform(skyProgram_, "uInverseViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(inverse));
  glUniform3fv(Uniform(skyProgram_, "uCameraPosition"), 1, glm::value_ptr(camera_.position));
  glUniform3fv(Uniform(skyProgram_, "uTop"), 1, glm::value_ptr(environment_.skyTopColor));
  glUniform3fv(Uniform(skyProgram_, "uHorizon"), 1, glm::value_ptr(environment_.skyHorizonColor));
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLE_FAN, 0, count);
  ++stats_.drawCalls;
  glDepthMask(GL_TRUE);
}

void Renderer::DrawMeshes() {
  if (keys_.empty()) return;
  // Brings equal groups together, whatever order they were queued in. The index in the lowest bits
  // keeps the queueing order within a group.
  std::sort(keys_.begin(), keys_.end());
  sorted_.resize(keys_.size());
  for (std::size_t i = 0; i < keys_.size(); ++i)
    sorted_[i] = instances_[static_cast<std::size_t>(keys_[i] & kIndexMask)];
  Stream(instanceBuffer_, instanceCapacity_, sorted_.data(), sorted_.size() * sizeof(Instance));

  // Batches nearest first, by their nearest instance, so the depth test rejects what later ones
  // would paint over again.
  batches_.clear();
  // Each pass takes one run of equal groups as the range from begin up to, not including, end:
  // groups 5, 5, 7 give the ranges 0 to 2 and 2 to 3. These are also positions in the sorted
  // instance buffer.
  for (std::size_t begin = 0; begin < keys_.size();) {
    Batch batch{keys_[begin] >> kIndexBits, begin, begin, 0.0f};
    batch.distance = distances_[static_cast<std::size_t>(keys_[begin] & kIndexMask)];
    while (batch.end < keys_.size() && keys_[batch.end] >> kIndexBits == batch.group) {
      batch.distance = std::min(
          batch.distance, distances_[static_cast<std::size_t>(keys_[batch.end] & kIndexMask)]);
      ++batch.end;
    }
    batches_.push_back(batch);
    begin = batch.end;
  }
  // Groups are unique among batches, so ties, such as several boxes at distance 0 around the
  // camera, sort the same way each time. With GL_LESS the first of two equal depths wins, so a
  // changing order could make coinciding surfaces flicker.
  std::sort(batches_.begin(), batches_.end(), [](const Batch& a, const Batch& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.group < b.group;
  });

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glUseProgram(meshProgram_);
  const glm::mat4 viewProjection = camera_.projection * camera_.view;
  glUniformMatrix4fv(Uniform(meshProgram_, "uViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(viewProjection));
  glUniform3fv(Uniform(meshProgram_, "uCameraPosition"), 1, glm::value_ptr(camera_.position));
  const glm::vec3 toLight = -sunDirection_ / 1.25f;
  const glm::vec3 lightColor = sunColor_ * 0.7f;
  glUniform3fv(Uniform(meshProgram_, "uToLight"), 1, glm::value_ptr(toLight));
  glUniform3fv(Uniform(meshProgram_, "uLightColor"), 1, glm::value_ptr(lightColor));
  const glm::vec3 ambientMiddle =
      0.5f * (environment_.ambientSkyColor + environment_.ambientGroundColor);
  const glm::vec3 ambientRise =
      0.5f * (environment_.ambientSkyColor - environment_.ambientGroundColor);
  glUniform3fv(Uniform(meshProgram_, "uAmbientMiddle"), 1, glm::value_ptr(ambientMiddle));
  glUniform3fv(Uniform(meshProgram_, "uAmbientRise"), 1, glm::value_ptr(ambientRise));
  glUniform3fv(Uniform(meshProgram_, "uFogColor"), 1, glm::value_ptr(environment_.fogColor));
  // Fog from 40 m to 140 m gives 0.01 per metre. An empty or reversed range gives 0, which turns
  // fog off rather than dividing by zero.
  const float fogRange = environment_.fogEnd - environment_.fogStart;
  glUniform2f(Uniform(meshProgram_, "uFog"), environment_.fogStart,
              fogRange > 0.0f ? 1.0f / fogRange : 0.0f);

  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  // Matches no value of Faces, so the first batch sets the culling state.
  std::uint64_t facesSet = ~std::uint64_t{0};
  for (const Batch& batch : batches_) {
    const std::uint64_t group = batch.group;
    const std::size_t begin = batch.begin, end = batch.end;
    const std::uint64_t faces = group >> kSubMeshBits & ((1u << kFacesBits) - 1);
    if (faces != facesSet) {
      facesSet = faces;
      if (faces == static_cast<std::uint64_t>(Faces::Both)) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(faces == static_cast<std::uint64_t>(Faces::Mirrored) ? GL_CCW : GL_CW);
      }
    }
    const GpuMesh& mesh = meshes_[static_cast<std::size_t>(group >> kSlotShift)];
    const auto& range =
        mesh.subMeshes[static_cast<std::size_t>(group & ((1u << kSubMeshBits) - 1))];
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // ES 3.0 draws cannot start at a later instance, so the attribute pointers are moved instead.
    // A batch starting at instance 10 has base 1280, and its colour, the fifth vec4, is read from
    // 1280 + 64 = 1344.
    const std::size_t base = begin * sizeof(Instance);
    for (int a = 0; a < kInstanceAttributes; ++a)
      glVertexAttribPointer(
          static_cast<GLuint>(kInstanceFirstAttribute + a), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
          reinterpret_cast<const void*>(base + static_cast<std::size_t>(a) * sizeof(glm::vec4)));
    const auto count = static_cast<GLsizei>(end - begin);
    glDrawElementsInstanced(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(range.firstIndex * sizeof(std::uint32_t)),
                            count);
    ++stats_.drawCalls;
    ++stats_.batches;
    stats_.meshInstances += count;
    stats_.triangles += static_cast<std::size_t>(range.count / 3) * static_cast<std::size_t>(count);
  }
  // The sky and the quads do not set culling themselves, and left on it could drop them by their
  // winding.
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
}

void Renderer::DrawQuads(const std::vector<Quad>& quads, QuadStyle style) {
  if (quads.empty()) return;
  Stream(quadBuffer_, quadCapacity_, quads.data(), quads.size() * sizeof(Quad));
  // Quads are tested against the meshes but write no depth, so overlapping ones blend instead of
  // cutting each other out. They are drawn in the order queued, not sorted by distance.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // The frame's alpha stays as the meshes and the sky left it, opaque: a quad blended into it
  // would leave the picture see-through where it is faint, and a page, an image viewer or a
  // compositor showing the frame over something else would show that through it.
  if (style == QuadStyle::Glow)
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  else
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Brings the quads slightly nearer in depth only, so a shadow lying just above a road does not
  // flicker against it.
  glPolygonOffset(-1.0f, -4.0f);
  glUseProgram(quadProgram_);
  const glm::mat4 viewProjection = camera_.projection * camera_.view;
  glUniformMatrix4fv(Uniform(quadProgram_, "uViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(viewProjection));
  // Billboards face the camera; shadows lie flat.
  const glm::mat3 cameraToWorld = glm::transpose(glm::mat3(camera_.view));
  const bool facing = style != QuadStyle::Shadow;
  const glm::vec3 axisX = facing ? cameraToWorld[0] : glm::vec3(1, 0, 0);
  const glm::vec3 axisY = facing ? cameraToWorld[1] : glm::vec3(0, 0, 1);
  glUniform3fv(Uniform(quadProgram_, "uAxisX"), 1, glm::value_ptr(axisX));
  glUniform3fv(Uniform(quadProgram_, "uAxisY"), 1, glm::value_ptr(axisY));
  glUniform1i(Uniform(quadProgram_, "uStyle"), static_cast<GLint>(style));
  glUniform3fv(Uniform(quadProgram_, "uCameraPosition"), 1, glm::value_ptr(camera_.position));
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
  // The divisor of 1 gives the four corners of a quad the same record, while attribute 0 steps
  // through the corners.
  for (GLuint a = 1; a <= 3; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(Quad),
                          reinterpret_cast<const void*>((a - 1) * sizeof(glm::vec4)));
  }
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(quads.size()));
  ++stats_.drawCalls;
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  // Depth writes go back on for whatever draws next.
  glDepthMask(GL_TRUE);
}

}  // namespace platform
