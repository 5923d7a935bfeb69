#pragma once

#include <map>
#include <memory>

#include "commons/init/ISystemParameters.h"
#include "game/systems/EffectTypes.h"
#include "game/systems/HapticSystemSettings.h"
#include "platform/services/Haptics.h"

namespace tarvo::Vantor::Gameplay {

// Plays the haptic feedback kind mapped to a gameplay event through the shared haptic plug-in.
// The plug-in's kinds are those of iOS devices, so feedback plays only while isIOS holds: when
// the installed plug-in plays them as an iOS device does (the browser's vibration on a phone).
// With the default recorder, as on the desktop, no feedback is played.
class HapticSystem {
 public:
  HapticSystem() = default;
  virtual ~HapticSystem() = default;
  HapticSystem(const HapticSystem&) = delete;
  HapticSystem& operator=(const HapticSystem&) = delete;

  // A system over `parameters`, which must be a HapticSystemSettings (else InvalidCastError;
  // null is an ArgumentNullError), with its map built.
  static std::unique_ptr<HapticSystem> Create(
      const std::shared_ptr<Commons::Init::ISystemParameters>& parameters);

  // Stores the settings and rebuilds the map.
  void Initialize(std::shared_ptr<HapticSystemSettings> settings);
  // Rebuilds the event-to-kind map in settings order; an event listed twice is a
  // DuplicateKeyError. (It shares its name with the particle system's map builder.)
  void InitializeParticleDictionary();
  // Nothing unless isIOS; then triggers the mapped kind (unless the player switched vibration
  // off), or throws KeyNotFoundError for an event that no settings entry lists.
  void PlayHapticFeedback(HapticEvent type);

  bool IsIOS() const { return isIOS; }
  const std::shared_ptr<HapticSystemSettings>& Settings() const { return settings; }
  const std::map<HapticEvent, platform::HapticFeedbackType>& HapticDictionary() const {
    return hapticDictionary;
  }

 protected:
  bool isIOS = false;

 private:
  std::shared_ptr<HapticSystemSettings> settings;
  std::map<HapticEvent, platform::HapticFeedbackType> hapticDictionary;
};

}  // namespace tarvo::Vantor::Gameplay
