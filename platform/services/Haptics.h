#pragma once

#include <memory>
#include <vector>

namespace platform {

// The feedback kinds of the haptic plug-in.
enum class HapticFeedbackType {
  SelectionChange = 0,
  LightImpact = 1,
  MediumImpact = 2,
  HeavyImpact = 3,
  Success = 4,
  Warning = 5,
  Failure = 6,
  None = 7,
};

const char* ToString(HapticFeedbackType type);

// What a haptic backend provides: play one feedback kind on the device's motor.
class HapticPlugin {
 public:
  virtual ~HapticPlugin() = default;
  virtual void Trigger(HapticFeedbackType type) = 0;
  // Whether the device plays the kinds as an iOS device does (a motor that takes them): the
  // haptic rules play feedback only then. False for the recorder.
  virtual bool PlaysIosFeedback() const { return false; }

  // The plug-in every caller shares; a RecordingHapticPlugin unless another one was installed.
  static HapticPlugin& Shared();
  // Makes `plugin` the shared one; nullptr restores the default recorder (emptied).
  static void Install(std::unique_ptr<HapticPlugin> plugin);

  // Triggers `type` on the shared plug-in unless vibration is switched off. Every caller plays
  // through here, so the player's switch holds whichever plug-in is installed.
  static void Play(HapticFeedbackType type);
  // The player's vibration switch (on by default).
  static void SetEnabled(bool enabled);
  static bool Enabled();
};

// The backend of platforms without a motor: it remembers the kinds it was asked to play, in
// order, so headless runs and tests can see them.
class RecordingHapticPlugin final : public HapticPlugin {
 public:
  void Trigger(HapticFeedbackType type) override { triggered_.push_back(type); }
  const std::vector<HapticFeedbackType>& Triggered() const { return triggered_; }
  void Clear() { triggered_.clear(); }

 private:
  std::vector<HapticFeedbackType> triggered_;
};

// Registers HapticFeedbackType with the global type registry, for settings that name kinds.
void RegisterHapticTypes();

}  // namespace platform
