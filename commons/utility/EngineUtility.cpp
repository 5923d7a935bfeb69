/*
 * Gathers independent helpers for geometry, layer masks, scene paths, tagged objects and transform
 * matrices. They keep no state; layer names and scene objects are looked up on each call.
 * TaggedObjects is the untemplated half of CacheObjectsWithTag, which turns its result into
 * components.
 */
#include "commons/utility/EngineUtility.h"

#include <algorithm>
#include <cmath>

#include "commons/utility/LayerNames.h"
#include "platform/core/MathUtil.h"
#include "platform/render/Mesh.h"

namespace tarvo::Commons::Utility {

glm::vec3 EngineUtility::ProjectPointOnLine(const glm::vec3& p, const glm::vec3& lineStart,
                                            const glm::vec3& lineEnd, float& mu,
                                            bool clampToSegment) {
  const glm::vec3 d = lineEnd - lineStart;
  // The projection of p onto d, divided by the squared length of d, so the endpoints must differ.
  // For a line from (0,0,0) to (10,0,0) and p = (3,4,0), mu = 30 / 100 = 0.3 and the point is
  // (3,0,0).
  mu = glm::dot(p - lineStart, d) / glm::dot(d, d);
  if (clampToSegment) mu = std::clamp(mu, 0.0f, 1.0f);
  return lineStart + d * mu;
}

std::uint32_t EngineUtility::ComputeLayerMask(std::span<const std::string_view> layers) {
  std::uint32_t mask = 0;
  for (std::string_view name : layers) {
    const int layer = LayerNames::NameToLayer(name);
    // Masking with 31 keeps the shift below the width of the type, as a shift by 32 or more is
    // undefined.
    mask |= std::uint32_t{1} << (static_cast<unsigned>(layer) & 31u);
  }
  return mask;
}

std::optional<std::string> EngineUtility::ExtractSceneNameFromPath(std::string_view path) {
  const std::size_t extension = path.rfind(kSceneFileExtension);
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  // "levels/intro.json" has start 7 and extension 12, giving "intro". In "a.json/b" the extension
  // lies at 1, before start 7, so it belongs to a folder and is refused.
  if (extension == std::string_view::npos || extension < start) return std::nullopt;
  return std::string(path.substr(start, extension - start));
}

void EngineUtility::TaggedObjects(const std::string& objectTag,
                                  std::vector<platform::GameObject*>& objects) {
  platform::Engine* engine = platform::Engine::TryCurrent();
  // Without an engine the list stays empty, and CacheObjectsWithTag then keeps its cached array.
  if (engine == nullptr) return;
  std::vector<platform::Transform*> transforms;
  engine->FindObjectsOfType(transforms);
  for (platform::Transform* t : transforms)
    if (t->gameObject().CompareTag(objectTag)) objects.push_back(&t->gameObject());
}

float EngineUtility::ComputeMeshVolume(const platform::Mesh& mesh) {
  const auto& vertices = mesh.vertices();
  const std::vector<int> triangles = mesh.triangles();
  float volume = 0.0f;
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const glm::vec3& a = vertices[static_cast<std::size_t>(triangles[i])];
    const glm::vec3& b = vertices[static_cast<std::size_t>(triangles[i + 1])];
    const glm::vec3& c = vertices[static_cast<std::size_t>(triangles[i + 2])];
    // Each term is the signed volume of the tetrahedron from the origin to the triangle. On a
    // closed mesh the parts outside the surface cancel, wherever the origin lies; reversed winding
    // flips the sign.
    volume += glm::dot(glm::cross(a, b), c) / 6.0f;
  }
  return volume;
}

glm::mat4 EngineUtility::GetLocalToParentMatrix(const glm::mat4& localToWorldMatrix,
                                                const glm::mat4& parentLocalToWorldMatrix) {
  const glm::mat3 linear(parentLocalToWorldMatrix);
  const float det = glm::determinant(linear);
  // Catches a flattened parent as well as NaN or infinite entries before they reach the inverse.
  if (det == 0.0f || !std::isfinite(det)) return glm::mat4(0.0f);
  const glm::mat3 inverseLinear = glm::inverse(linear);
  glm::mat4 inverse(inverseLinear);
  // Undoing x' = L x + t gives x = inverse(L) x' - inverse(L) t. A parent with scale 2 and
  // translation (5,0,0) gets the inverse translation (-2.5,0,0).
  inverse[3] = glm::vec4(-(inverseLinear * glm::vec3(parentLocalToWorldMatrix[3])), 1.0f);
  return inverse * localToWorldMatrix;
}

glm::vec3 EngineUtility::ExtractTranslation(const glm::mat4& matrix) {
  return glm::vec3(matrix[3]);
}

glm::quat EngineUtility::ExtractRotation(const glm::mat4& matrix) {
  return platform::math::LookRotation(glm::vec3(matrix[2]), glm::vec3(matrix[1]));
}

glm::vec3 EngineUtility::ExtractScale(const glm::mat4& matrix) {
  // Lengths carry no sign, so a mirrored axis with scale -2 is reported as 2.
  return {glm::length(matrix[0]), glm::length(matrix[1]), glm::length(matrix[2])};
}

}  // namespace tarvo::Commons::Utility
