#pragma once

#include "commons/levels/ILevel.h"
#include "platform/content/SettingsAsset.h"

namespace tarvo::Commons::Levels {

// Stands in when no level implementation is configured: every operation only complains.
class NoopLevel final : public platform::content::Reflected, public ILevel {
 public:
  static constexpr const char* LevelImplementationNotSetMessage =
      "A game-specific ILevel implementation has not been set on Init (scene) > Initializers > "
      "Utility > GameInitializer";

  void Create(int, float, float, bool, const platform::content::TypeInfo*,
              ILevelWorldParameters*) override;
  void Clear(bool) override;
  void Start() override;

 protected:
  const LevelPropertyMap* FindLevelProperties() override;
};

}  // namespace tarvo::Commons::Levels
