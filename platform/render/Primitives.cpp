/*
 * Builds the vertices and triangles of simple solids and caches the results. The round shapes
 * describe a profile, which Lathe turns about y, and Cap closes flat ends; the two box shapes lay
 * a Grid over each of the six kFaces. The shape functions gather into a Builder, whose Build makes
 * the Mesh at the end. Shared picks the shape function, guards its cache with a mutex and gives
 * equal requests the same mesh. Vertices are duplicated where normals or texture coordinates must
 * differ, as at sharp edges and the seam.
 */
#include "platform/render/Primitives.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include <glm/gtc/constants.hpp>

namespace platform::primitives {
namespace {

// The three vertex arrays grow together through Add, so one index serves for all. Build moves them
// out, so a builder makes one mesh.
struct Builder {
  std::vector<glm::vec3> vertices, normals;
  std::vector<glm::vec2> uv;
  std::vector<int> indices;

  int Add(const glm::vec3& p, const glm::vec3& n, const glm::vec2& t) {
    vertices.push_back(p);
    normals.push_back(n);
    uv.push_back(t);
    return static_cast<int>(vertices.size()) - 1;
  }
  // Grid of (columns + 1) × (rows + 1) vertices starting at `first`, column index fastest.
  // Column direction × row direction must point outwards.
  void Grid(int first, int columns, int rows) {
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) {
        // With first 0 and a single cell, a = 0, b = 1, c = 2, d = 3, giving triangles (0, 1, 2)
        // and (1, 3, 2), which share the edge b–c and wind the same way.
        const int a = first + j * (columns + 1) + i, b = a + 1, c = a + columns + 1, d = c + 1;
        indices.insert(indices.end(), {a, b, c, b, d, c});
      }
  }
  Mesh Build(const char* name) {
    Mesh m;
    m.name = name;
    m.SetVertices(std::move(vertices));
    m.SetNormals(std::move(normals));
    m.SetUVs(0, std::move(uv));
    m.SetTriangles(indices, 0);
    return m;
  }
};

// A surface of revolution about y from a profile running bottom to top: each point's radius,
// height and (radial, vertical) normal.
struct ProfilePoint {
  float radius, y;
  glm::vec2 normal;
};

void Lathe(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
  const int first = static_cast<int>(b.vertices.size());
  const int rings = static_cast<int>(profile.size());
  for (int i = 0; i < rings; ++i) {
    const ProfilePoint& p = profile[static_cast<std::size_t>(i)];
    // Each ring has segments + 1 vertices: the last sits on the first but has u = 1 instead of 0,
    // so the texture does not run backwards across the closing slice.
    for (int j = 0; j <= segments; ++j) {
      const float phi = glm::two_pi<float>() * static_cast<float>(j) / static_cast<float>(segments);
      const float c = glm::cos(phi), s = glm::sin(phi);
      b.Add({p.radius * c, p.y, p.radius * s},
            glm::normalize(glm::vec3(p.normal.x * c, p.normal.y, p.normal.x * s)),
            {static_cast<float>(j) / static_cast<float>(segments),
             static_cast<float>(i) / static_cast<float>(std::max(rings - 1, 1))});
    }
  }
  // Around (+φ) × up points outwards, so each quad is (ring i, ring i+1, next slice).
  for (int i = 0; i + 1 < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      // At φ = 0, up is +y and next is +z; cross(+y, +z) = +x, so (a, up, next) faces outwards.
      const int a = first + i * (segments + 1) + j, up = a + segments + 1, next = a + 1,
                upNext = up + 1;
      b.indices.insert(b.indices.end(), {a, up, next, up, upNext, next});
    }
}

// The rim gets its own vertices instead of the side's, as its normals point along y; that keeps
// the edge sharp in shading.
void Cap(Builder& b, float radius, float y, bool top, int segments) {
  const glm::vec3 n(0, top ? 1.0f : -1.0f, 0);
  const int centre = b.Add({0, y, 0}, n, {0.5f, 0.5f});
  const int first = static_cast<int>(b.vertices.size());
  for (int j = 0; j <= segments; ++j) {
    const float phi = glm::two_pi<float>() * static_cast<float>(j) / static_cast<float>(segments);
    const float c = glm::cos(phi), s = glm::sin(phi);
    b.Add({radius * c, y, radius * s}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
  }
  for (int j = 0; j < segments; ++j) {
    if (top)
      b.indices.insert(b.indices.end(), {centre, first + j + 1, first + j});
    else
      b.indices.insert(b.indices.end(), {centre, first + j, first + j + 1});
  }
}

// The six faces of a box: outward normal and two tangents with cross(u, v) = normal.
struct Face {
  glm::vec3 n, u, v;
};
constexpr Face kFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

}  // namespace

Mesh Box(const glm::vec3& size) {
  Builder b;
  const glm::vec3 h = glm::abs(size) * 0.5f;
  for (const Face& f : kFaces) {
    const int first = static_cast<int>(b.vertices.size());
    for (int j = 0; j <= 1; ++j)
      for (int i = 0; i <= 1; ++i) {
        const float su = i == 0 ? -1.0f : 1.0f, sv = j == 0 ? -1.0f : 1.0f;
        // For size (2, 4, 6), h is (1, 2, 3) and the first corner of the +x face is (1, -1, -1) ×
        // h = (1, -2, -3).
        b.Add((f.n + su * f.u + sv * f.v) * h, f.n, {static_cast<float>(i), static_cast<float>(j)});
      }
    b.Grid(first, 1, 1);
  }
  return b.Build("Box");
}

Mesh Sphere(float radius, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= rings; ++i) {
    const float theta = -glm::half_pi<float>() +
                        glm::pi<float>() * static_cast<float>(i) / static_cast<float>(rings);
    const glm::vec2 n(glm::cos(theta), glm::sin(theta));
    profile.push_back({radius * n.x, radius * n.y, n});
  }
  Builder b;
  Lathe(b, profile, segments);
  return b.Build("Sphere");
}

Mesh Cylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  const float h = height * 0.5f;
  Builder b;
  Lathe(b, {{radius, -h, {1, 0}}, {radius, h, {1, 0}}}, segments);
  Cap(b, radius, -h, false, segments);
  Cap(b, radius, h, true, segments);
  return b.Build("Cylinder");
}

Mesh Cone(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  const float h = height * 0.5f;
  // Normal of the slope: the side runs along (-radius, height), and its dot product with (height,
  // radius) is 0. Radius 3 and height 4 give (0.8, 0.6).
  const glm::vec2 n = glm::normalize(glm::vec2(height, radius));
  Builder b;
  Lathe(b, {{radius, -h, n}, {0.0f, h, n}}, segments);
  Cap(b, radius, -h, false, segments);
  return b.Build("Cone");
}

Mesh Capsule(float radius, float height, int segments, int capRings) {
  segments = std::max(segments, 3);
  capRings = std::max(capRings, 1);
  // Half the length of the straight side; radius 0.5 and height 2 give 0.5, and a height under 2 ×
  // radius gives 0, a plain sphere.
  const float half = std::max(height * 0.5f - radius, 0.0f);
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= capRings; ++i) {
    const float theta = -glm::half_pi<float>() + glm::half_pi<float>() * static_cast<float>(i) /
                                                     static_cast<float>(capRings);
    const glm::vec2 n(glm::cos(theta), glm::sin(theta));
    profile.push_back({radius * n.x, -half + radius * n.y, n});
  }
  // This starts at the equator again, so the quads between the two equator rings form the straight
  // side.
  for (int i = 0; i <= capRings; ++i) {
    const float theta =
        glm::half_pi<float>() * static_cast<float>(i) / static_cast<float>(capRings);
    const glm::vec2 n(glm::cos(theta), glm::sin(theta));
    profile.push_back({radius * n.x, half + radius * n.y, n});
  }
  Builder b;
  Lathe(b, profile, segments);
  return b.Build("Capsule");
}

Mesh RoundedBox(const glm::vec3& size, float radius, int cornerSegments) {
  cornerSegments = std::max(cornerSegments, 1);
  const glm::vec3 h = glm::abs(size) * 0.5f;
  const float r = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}));
  const glm::vec3 inner = h - r;
  // Grid coordinates along a face axis of half-extent e: dense over the rounded bands.
  auto coordinates = [&](float e) {
    // With e = 1, r = 0.25 and two corner segments this gives -1, -0.927, -0.75, 0.75, 0.927, 1:
    // the flat middle is one wide cell.
    std::vector<float> t;
    const float in = e - r;
    for (int k = 0; k <= cornerSegments; ++k)
      t.push_back(-in - r * glm::cos(glm::half_pi<float>() * static_cast<float>(k) /
                                     static_cast<float>(cornerSegments)));
    for (int k = 0; k <= cornerSegments; ++k) {
      const float v = in + r * glm::sin(glm::half_pi<float>() * static_cast<float>(k) /
                                        static_cast<float>(cornerSegments));
      if (k == 0 && in <= 0.0f) continue;  // the two bands meet in the middle
      t.push_back(v);
    }
    return t;
  };
  Builder b;
  for (const Face& f : kFaces) {
    const float eu = glm::dot(glm::abs(f.u), h), ev = glm::dot(glm::abs(f.v), h);
    const float en = glm::dot(glm::abs(f.n), h);
    const std::vector<float> tu = coordinates(eu), tv = coordinates(ev);
    const int first = static_cast<int>(b.vertices.size());
    for (const float v : tv)
      for (const float u : tu) {
        // q lies on the sharp box; c is the nearest point of the inner box, and the vertex goes r
        // out from c towards q. With h = 1 and r = 0.25, q = (1, 1, 0) gives c = (0.75, 0.75, 0)
        // and lands at (0.927, 0.927, 0).
        const glm::vec3 q = f.n * en + f.u * u + f.v * v;
        const glm::vec3 c = glm::clamp(q, -inner, inner);
        const glm::vec3 d = q - c;
        const float len = glm::length(d);
        // With r = 0, q and c coincide and there is no direction to normalise, so the face normal
        // is used.
        const glm::vec3 n = len > 1e-6f ? d / len : f.n;
        b.Add(c + n * r, n, {(u + eu) / (2.0f * eu), (v + ev) / (2.0f * ev)});
      }
    b.Grid(first, static_cast<int>(tu.size()) - 1, static_cast<int>(tv.size()) - 1);
  }
  return b.Build("RoundedBox");
}

std::shared_ptr<const Mesh> Shared(PrimitiveShape shape, const glm::vec3& size, float radius) {
  using Key = std::tuple<int, float, float, float, float>;
  static std::mutex mutex;
  static std::map<Key, std::shared_ptr<const Mesh>> cache;
  // Other shapes ignore radius, so it is 0 in their keys and does not split the cache.
  const Key key{static_cast<int>(shape), size.x, size.y, size.z,
                shape == PrimitiveShape::RoundedBox ? radius : 0.0f};
  // Held while the mesh is built, so two threads asking for the same one cannot both make it.
  std::lock_guard lock(mutex);
  // A new key starts out null; if building throws, it stays null and the next call tries again.
  auto& slot = cache[key];
  if (slot != nullptr) return slot;
  switch (shape) {
    case PrimitiveShape::Box:
      slot = std::make_shared<const Mesh>(Box(size));
      break;
    case PrimitiveShape::Sphere:
      slot = std::make_shared<const Mesh>(Sphere(size.x * 0.5f));
      break;
    case PrimitiveShape::Cylinder:
      slot = std::make_shared<const Mesh>(Cylinder(size.x * 0.5f, size.y));
      break;
    case PrimitiveShape::Cone:
      slot = std::make_shared<const Mesh>(Cone(size.x * 0.5f, size.y));
      break;
    case PrimitiveShape::Capsule:
      slot = std::make_shared<const Mesh>(Capsule(size.x * 0.5f, size.y));
      break;
    case PrimitiveShape::RoundedBox:
      slot = std::make_shared<const Mesh>(RoundedBox(size, radius));
      break;
  }
  return slot;
}

}  // namespace platform::primitives
