#pragma once

#include "platform/services/Haptics.h"

namespace platform {

// The haptic plug-in of the browser build on a device with the Vibration API (phones): each
// feedback kind is a short vibration pattern of the strength the kind stands for. Browser
// build only.
class BrowserHapticPlugin final : public HapticPlugin {
 public:
  // Whether the browser can vibrate (navigator.vibrate exists).
  static bool Available();
  void Trigger(HapticFeedbackType type) override;
  bool PlaysIosFeedback() const override { return true; }
};

}  // namespace platform
