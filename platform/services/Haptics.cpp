/*
 * Keeps one process-wide haptic backend and one on/off switch, and routes feedback through both.
 * Play reads the switch first, then hands the kind to whichever backend sits in the slot. The slot
 * starts with a recorder and Install never leaves it null, so Shared can dereference it unchecked.
 * Separately, the feedback kinds are published by name to the content type registry.
 */
#include "platform/services/Haptics.h"

#include <atomic>

#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace platform {
namespace {

std::unique_ptr<HapticPlugin>& SharedSlot() {
  static std::unique_ptr<HapticPlugin> plugin = std::make_unique<RecordingHapticPlugin>();
  return plugin;
}

std::atomic<bool>& EnabledFlag() {
  static std::atomic<bool> enabled{true};
  return enabled;
}

}  // namespace

const char* ToString(HapticFeedbackType type) {
  switch (type) {
    case HapticFeedbackType::SelectionChange:
      return "SelectionChange";
    case HapticFeedbackType::LightImpact:
      return "LightImpact";
    case HapticFeedbackType::MediumImpact:
      return "MediumImpact";
    case HapticFeedbackType::HeavyImpact:
      return "HeavyImpact";
    case HapticFeedbackType::Success:
      return "Success";
    case HapticFeedbackType::Warning:
      return "Warning";
    case HapticFeedbackType::Failure:
      return "Failure";
    case HapticFeedbackType::None:
      return "None";
  }
  return "?";
}

HapticPlugin& HapticPlugin::Shared() {
  return *SharedSlot();
}

void HapticPlugin::Install(std::unique_ptr<HapticPlugin> plugin) {
  // The assignment destroys the previous backend, so a reference obtained earlier from Shared must
  // not be used after this.
  SharedSlot() = plugin != nullptr ? std::move(plugin) : std::make_unique<RecordingHapticPlugin>();
}

void HapticPlugin::Play(HapticFeedbackType type) {
  // With the switch off the request is dropped, not queued: switching back on replays nothing.
  if (EnabledFlag().load()) Shared().Trigger(type);
}

void HapticPlugin::SetEnabled(bool enabled) {
  EnabledFlag().store(enabled);
}

bool HapticPlugin::Enabled() {
  return EnabledFlag().load();
}

// Names and numbers repeat the enum by hand, so a new or renumbered kind has to be entered here
// too.
void RegisterHapticTypes() {
  content::TypeRegistry::Global().RegisterEnum<HapticFeedbackType>("platform.HapticFeedbackType",
                                                                   {{"SelectionChange", 0},
                                                                    {"LightImpact", 1},
                                                                    {"MediumImpact", 2},
                                                                    {"HeavyImpact", 3},
                                                                    {"Success", 4},
                                                                    {"Warning", 5},
                                                                    {"Failure", 6},
                                                                    {"None", 7}});
}

}  // namespace platform
