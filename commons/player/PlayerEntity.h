#pragma once

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/EngineEvent.h"
#include "platform/core/EngineStore.h"
#include "platform/core/Ref.h"

namespace tarvo::Commons::Player {

// The player contract the level talks to. Operations in this order.
class IPlayerEntity {
 public:
  virtual ~IPlayerEntity() = default;
  virtual void Initialize() = 0;
  virtual void PrepareForLevel(const glm::vec3& startingPosition, const glm::quat& startingRotation,
                               const std::string& levelSceneName) = 0;
  virtual void StartLevel() = 0;
  virtual void PrepareForLevelDestruction() = 0;
};

// The one long-lived player: found or made from its template on first use, moved into each
// level's scene and parked in the main scene between levels.
class PlayerEntity : public platform::Component, public IPlayerEntity {
 public:
  static constexpr const char* DefaultResourceName = "PlayerDefault";

  static inline platform::EngineEvent<> OnPlayerCompletedLevel;
  static inline platform::EngineEvent<> OnPlayerFailedLevel;

  // The player, made from the template named under key 10002 on first use. Throws
  // std::runtime_error naming the template when it is missing or has no player component.
  static IPlayerEntity* Current();

  void Initialize() override;
  void PrepareForLevel(const glm::vec3& startingPosition, const glm::quat& startingRotation,
                       const std::string& levelSceneName) override;
  void StartLevel() override;
  void PrepareForLevelDestruction() override;
  virtual void CompleteLevel();
  virtual void FailLevel();
  virtual void Deactivate();
  virtual void PrepareForEntityDestruction();
  void Destroy();

  bool IsActive() const { return active; }

  static void Reflect(platform::content::TypeBuilder<PlayerEntity>&) {}

 protected:
  PlayerEntity() = default;

  bool active = false;
  platform::Ref<platform::GameObject> go;
  platform::Ref<platform::Transform> myTransform;

 private:
  // Each engine's own player.
  static inline platform::EngineScoped<platform::Ref<platform::Component>> player_;
};

void RegisterPlayerTypes();

}  // namespace tarvo::Commons::Player
