#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

#include "platform/content/TypeRegistry.h"

namespace platform {
class GameObject;
class Scene;
class Transform;
class Engine;
}  // namespace platform

namespace platform::content {

class Resources;

// Field values of one component read from one file; `scope` says whose local ids they use.
struct FieldBlock {
  int scope = 0;
  std::vector<std::pair<const FieldInfo*, FieldInfo::Apply>> fields;
};

struct PreparedComponent {
  const TypeInfo* type = nullptr;
  int scope = 0;
  long long localId = -1;
  std::vector<FieldBlock> blocks;
};

struct PreparedObject {
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  // (scope, local id) pairs that name this object: a template instance's root answers to the
  // template's id and to the id the instance has in the including file.
  std::vector<std::pair<int, long long>> ids;
  std::vector<PreparedComponent> components;
  std::vector<PreparedObject> children;
};

// How deep objects may nest under a root, counting the objects of the templates they include:
// every walk over an object tree (copying, building, destroying it) recurses once per level.
inline constexpr int kMaxObjectDepth = 48;

// A checked, ready-to-build object forest: what a scene or template file says, with every type
// resolved, every value converted and every reference checked. Building it allocates objects
// but parses nothing.
struct PreparedTree {
  std::string file;
  std::vector<PreparedObject> roots;
  int scopeCount = 1;
  int depth = 0;  // levels of objects of the deepest root, itself counted; at most kMaxObjectDepth
};

// Reads the "objects" of a scene file, or the one object of a template file.
PreparedTree ParseSceneJson(const nlohmann::json& document, const std::string& file,
                            Resources& resources);
PreparedTree ParseTemplateJson(const nlohmann::json& document, const std::string& file,
                               Resources& resources);

// Builds the roots of a tree into a scene (or under a parent), inside one lifecycle batch, runs
// the OnLoaded hooks of its components, and returns the new root objects.
std::vector<GameObject*> BuildTree(Engine& engine, const PreparedTree& tree, Scene* scene,
                                   Transform* parent);

}  // namespace platform::content
