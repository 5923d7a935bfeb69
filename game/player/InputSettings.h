#pragma once

#include "platform/content/TypeBuilderFwd.h"

namespace tarvo::Vantor::Gameplay {

// Tuning of the swipe input.
class InputSettings {
 public:
  InputSettings() = default;
  explicit InputSettings(float dynamicJoystickRadiusEffector)
      : dynamicJoystickRadiusEffector(dynamicJoystickRadiusEffector) {}

  // The swipe radius as a fraction of the screen's shorter side (0.1 on a 1080 x 1920 screen
  // gives 108 pixels).
  float DynamicJoystickRadiusEffector() const { return dynamicJoystickRadiusEffector; }

  static void Reflect(platform::content::TypeBuilder<InputSettings>& b);

 private:
  float dynamicJoystickRadiusEffector = 0.1f;
};

}  // namespace tarvo::Vantor::Gameplay
