#pragma once

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/time/Time.h"

namespace tarvo::Commons::Init {

// Fixes the frame-rate target to 60 when asked; otherwise the platform default stays.
class GameUtility : public platform::Component {
 public:
  static void Reflect(platform::content::TypeBuilder<GameUtility>& b);
  bool target60Fps = false;

 protected:
  void Awake() override {
    if (target60Fps) platform::Time::SetTargetFrameRate(60);
  }
};

void RegisterSceneTypes();

}  // namespace tarvo::Commons::Init
