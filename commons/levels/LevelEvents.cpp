#include "commons/levels/LevelEvents.h"

#include "platform/content/Resources.h"
#include "platform/core/Engine.h"

namespace tarvo::Commons::Levels {

void LevelEvents::TriggerLevelDestroyed(int level) {
  OnLevelDestroyed.Raise(level);
  // Memory is freed as objects go; what is left to reclaim are cached resources.
  if (platform::Engine::TryCurrent() != nullptr) {
    if (auto* resources = platform::Engine::Current().GetModule<platform::content::Resources>())
      resources->UnloadUnusedAssets();
  }
}

void LevelEvents::ClearAll() {
  OnLevelCreated.Clear();
  OnLevelStarted.Clear();
  OnLevelResulting.Clear();
  OnLevelResulted.Clear();
  OnLevelDestroying.Clear();
  OnLevelDestroyed.Clear();
}

}  // namespace tarvo::Commons::Levels
