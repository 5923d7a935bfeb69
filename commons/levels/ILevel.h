#pragma once

#include <any>
#include <map>
#include <string>
#include <typeinfo>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "commons/init/Errors.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Commons::Levels {

using LevelPropertyMap = std::map<std::string, std::any>;

class ILevelWorldParameters {
 public:
  virtual ~ILevelWorldParameters() = default;
  virtual void Initialize() = 0;
  virtual std::string GetSceneName(int level) = 0;
};

// Where a level happens; completion of its asynchronous work is reported through LevelEvents.
class ILevelWorld {
 public:
  virtual ~ILevelWorld() = default;
  virtual void CreateWorld(int level, ILevelWorldParameters* worldParameters) = 0;
  virtual void DestroyWorld(bool preserveLevelData) = 0;
  virtual const std::string& SceneName() const = 0;
  virtual glm::vec3 PlayerStartingPosition() const = 0;
  virtual glm::quat PlayerStartingRotation() const = 0;
  // Absent until the world has gathered them.
  virtual const LevelPropertyMap* LevelProperties() const = 0;
};

// Strict lookup in a property map: the stored value must be a T itself.
template <class T>
bool TryGetProperty(const LevelPropertyMap* map, const std::string& key, T& value) {
  value = T{};
  if (map == nullptr) return false;
  auto it = map->find(key);
  if (it == map->end()) return false;
  if (!it->second.has_value()) return true;
  if (const T* v = std::any_cast<T>(&it->second)) {
    value = *v;
    return true;
  }
  throw InvalidCastError("level property '" + key + "' is not of the requested type");
}

// The level contract. Operations in this order: Create, Clear, Start, TryGetLevelProperty.
class ILevel {
 public:
  virtual ~ILevel() = default;
  virtual void Create(int levelIndex, float levelSuccessSignalDelay, float levelFailureSignalDelay,
                      bool startLevelAfterSetup, const platform::content::TypeInfo* levelWorldType,
                      ILevelWorldParameters* worldParameters) = 0;
  virtual void Clear(bool preserveCurrentLevelData) = 0;
  virtual void Start() = 0;

  template <class T>
  bool TryGetLevelProperty(const std::string& propertyKey, T& value) {
    return TryGetProperty(FindLevelProperties(), propertyKey, value);
  }

 protected:
  // The map the typed lookup reads; null when there is none.
  virtual const LevelPropertyMap* FindLevelProperties() = 0;
};

}  // namespace tarvo::Commons::Levels
