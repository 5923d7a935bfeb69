#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace platform {
class Mesh;
}

namespace tarvo::Commons::Utility {

// Functions on engine objects, matrices and meshes.
class EngineUtility {
 public:
  // The scene files' extension, as ExtractSceneNameFromPath strips it.
  static constexpr std::string_view kSceneFileExtension = ".json";

  // The point of the line through lineStart and lineEnd nearest to p; mu is its parameter
  // (0 at lineStart, 1 at lineEnd), clamped to [0, 1] when clampToSegment.
  static glm::vec3 ProjectPointOnLine(const glm::vec3& p, const glm::vec3& lineStart,
                                      const glm::vec3& lineEnd, float& mu,
                                      bool clampToSegment = false);
  // OR of 1 << (layer & 31) per layer name (LayerNames); an unknown name (layer -1) sets bit 31.
  static std::uint32_t ComputeLayerMask(std::span<const std::string_view> layers);
  static std::uint32_t ComputeLayerMask(std::initializer_list<std::string_view> layers) {
    return ComputeLayerMask(std::span<const std::string_view>(layers.begin(), layers.size()));
  }
  // True when the reference itself is absent; a destroyed engine object is not asked about.
  template <class T>
  static bool IsTrueNull(const T* obj) {
    return obj == nullptr;
  }
  // The text between the last "/" (or the start) and the last ".json"; nullopt when the path
  // has no ".json" after its last "/".
  static std::optional<std::string> ExtractSceneNameFromPath(std::string_view path);
  // When at least one active scene object has the tag, replaces cachedArray with each such
  // object's T component (nullptr where it has none), in scene order; otherwise leaves it.
  template <class T>
  static void CacheObjectsWithTag(const std::string& objectTag, std::vector<T*>& cachedArray);
  // Signed volume of a closed mesh: the sum over its triangles (a, b, c) of ((a x b) . c) / 6.
  static float ComputeMeshVolume(const platform::Mesh& mesh);
  // inverse(parent) * localToWorld, the inverse taken as a 3D affine one (the zero matrix when
  // the parent has none).
  static glm::mat4 GetLocalToParentMatrix(const glm::mat4& localToWorldMatrix,
                                          const glm::mat4& parentLocalToWorldMatrix);
  // (m03, m13, m23).
  static glm::vec3 ExtractTranslation(const glm::mat4& matrix);
  // The look rotation with forward = column 2 and up = column 1.
  static glm::quat ExtractRotation(const glm::mat4& matrix);
  // Lengths of columns 0, 1 and 2, each over all four rows.
  static glm::vec3 ExtractScale(const glm::mat4& matrix);

 private:
  static void TaggedObjects(const std::string& objectTag,
                            std::vector<platform::GameObject*>& objects);
};

template <class T>
void EngineUtility::CacheObjectsWithTag(const std::string& objectTag,
                                        std::vector<T*>& cachedArray) {
  std::vector<platform::GameObject*> objects;
  TaggedObjects(objectTag, objects);
  if (objects.empty()) return;
  std::vector<T*> found;
  found.reserve(objects.size());
  for (platform::GameObject* go : objects)
    found.push_back(go->GetComponent<T>());
  cachedArray = std::move(found);
}

}  // namespace tarvo::Commons::Utility
