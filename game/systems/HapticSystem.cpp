/*
 * Turns gameplay events into haptic plug-in calls through a map built from the settings. Create
 * and Initialize both store the settings before building the map, and playing an event is then a
 * single lookup. Initialize also asks the installed plug-in whether feedback should play at all.
 */
#include "game/systems/HapticSystem.h"

#include <string>

#include "commons/init/Errors.h"

namespace tarvo::Vantor::Gameplay {

std::unique_ptr<HapticSystem> HapticSystem::Create(
    const std::shared_ptr<Commons::Init::ISystemParameters>& parameters) {
  if (parameters == nullptr)
    throw Commons::ArgumentNullError("parameters", "the haptic system needs its settings");
  // The cast gives null for any other parameter type, so null input is ruled out beforehand to
  // keep the two errors distinct.
  auto hapticSettings = std::dynamic_pointer_cast<HapticSystemSettings>(parameters);
  if (hapticSettings == nullptr)
    throw Commons::InvalidCastError(
        "the haptic system's parameters must be a HapticSystemSettings asset");
  auto system = std::make_unique<HapticSystem>();
  system->settings = std::move(hapticSettings);
  system->InitializeParticleDictionary();
  return system;
}

void HapticSystem::Initialize(std::shared_ptr<HapticSystemSettings> hapticSettings) {
  if (hapticSettings == nullptr)
    throw Commons::ArgumentNullError("settings", "the haptic system needs its settings");
  settings = std::move(hapticSettings);
  // The iOS rules hold where the installed plug-in drives a motor with the iOS kinds (a phone's
  // browser with vibration); the recorder of the desktop and of tests plays nothing.
  if (platform::HapticPlugin::Shared().PlaysIosFeedback()) isIOS = true;
  InitializeParticleDictionary();
}

// Needs settings to be set, as it reads them unchecked. The map is built aside and moved in at the
// end, so a duplicate leaves the previous map in place.
void HapticSystem::InitializeParticleDictionary() {
  std::map<HapticEvent, platform::HapticFeedbackType> map;
  const auto& entries = settings->HapticHolder();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const HapticSettings& entry = entries[i];
    // emplace never overwrites: if entries 0 and 2 list the same event, the error names
    // hapticHolder[2].
    if (!map.emplace(entry.HapticEvent(), entry.FeedbackType()).second)
      throw Commons::DuplicateKeyError(
          "hapticHolder[" + std::to_string(i) + "]",
          std::string("haptic event ") + ToString(entry.HapticEvent()) +
              " is listed more than once in " + settings->resourcePath());
  }
  hapticDictionary = std::move(map);
}

void HapticSystem::PlayHapticFeedback(HapticEvent type) {
  // Tested before the lookup, so without iOS feedback an unlisted event is silently ignored
  // instead of throwing.
  if (!isIOS) return;
  auto kind = hapticDictionary.find(type);
  if (kind == hapticDictionary.end())
    throw Commons::KeyNotFoundError(std::string("haptic event ") + ToString(type) +
                                    " is not listed in the haptic system settings");
  platform::HapticPlugin::Play(kind->second);
}

}  // namespace tarvo::Vantor::Gameplay
