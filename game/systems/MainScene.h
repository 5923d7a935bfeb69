#pragma once

#include <stdexcept>
#include <string>

#include "platform/core/Engine.h"

namespace tarvo::Vantor::Gameplay {

inline constexpr const char* kMainSceneName = "Main";

// Pooled effects live in the main scene so that unloading a level scene leaves them alone.
inline void MoveToMainScene(platform::GameObject& object) {
  auto& scenes = platform::Engine::Current().sceneManager();
  platform::Scene* main = scenes.GetSceneByName(kMainSceneName);
  if (main == nullptr)
    throw std::invalid_argument(std::string("cannot move '") + object.name() +
                                "' into the scene '" + kMainSceneName + "': it is not loaded");
  scenes.MoveGameObjectToScene(object, *main);
}

}  // namespace tarvo::Vantor::Gameplay
