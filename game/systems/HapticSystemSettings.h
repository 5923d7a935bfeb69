/*
 * Holds pairs of gameplay event and feedback kind as a list that the haptic system later turns
 * into a map.
 */
#pragma once

#include <string>
#include <vector>

#include "commons/init/ISystemParameters.h"
#include "game/systems/EffectTypes.h"
#include "platform/content/SettingsAsset.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/services/Haptics.h"

namespace tarvo::Vantor::Gameplay {

// The feedback kind one gameplay event plays.
class HapticSettings {
 public:
  // The return type needs its namespace because the method has the same name as the enumeration
  // and hides it inside the class.
  Gameplay::HapticEvent HapticEvent() const { return hapticEvent; }
  platform::HapticFeedbackType FeedbackType() const { return feedbackType; }

  static void Reflect(platform::content::TypeBuilder<HapticSettings>& b);

 private:
  // Two entries left at this default both claim None, which the haptic system rejects as a
  // duplicate.
  Gameplay::HapticEvent hapticEvent = Gameplay::HapticEvent::None;
  platform::HapticFeedbackType feedbackType = platform::HapticFeedbackType::None;
};

// The haptic system's settings asset.
class HapticSystemSettings : public platform::content::SettingsAsset,
                             public Commons::Init::ISystemParameters {
 public:
  const std::vector<HapticSettings>& HapticHolder() const { return hapticHolder; }

  static void Reflect(platform::content::TypeBuilder<HapticSystemSettings>& b);

 private:
  std::vector<HapticSettings> hapticHolder;
};

}  // namespace tarvo::Vantor::Gameplay
