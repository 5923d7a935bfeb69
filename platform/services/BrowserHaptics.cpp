#include "platform/services/BrowserHaptics.h"

#include <emscripten.h>

namespace platform {
namespace {

// clang-format off
EM_JS(int, vantor_can_vibrate, (), {
  return typeof navigator !== "undefined" && typeof navigator.vibrate === "function" ? 1 : 0;
});

// A pattern of on and off times in milliseconds, up to four.
EM_JS(void, vantor_vibrate, (int a, int b, int c, int d), {
  const pattern = [a, b, c, d].filter(function(t) { return t > 0; });
  try {
    navigator.vibrate(pattern.length === 1 ? pattern[0] : pattern);
  } catch (e) {
  }
});
// clang-format on

}  // namespace

bool BrowserHapticPlugin::Available() {
  return vantor_can_vibrate() != 0;
}

// Taps for impacts and selection (longer for heavier), and double or triple pulses for the
// notification kinds, as a phone's taptic engine plays them.
void BrowserHapticPlugin::Trigger(HapticFeedbackType type) {
  switch (type) {
    case HapticFeedbackType::SelectionChange:
      vantor_vibrate(8, 0, 0, 0);
      break;
    case HapticFeedbackType::LightImpact:
      vantor_vibrate(12, 0, 0, 0);
      break;
    case HapticFeedbackType::MediumImpact:
      vantor_vibrate(20, 0, 0, 0);
      break;
    case HapticFeedbackType::HeavyImpact:
      vantor_vibrate(35, 0, 0, 0);
      break;
    case HapticFeedbackType::Success:
      vantor_vibrate(15, 60, 25, 0);
      break;
    case HapticFeedbackType::Warning:
      vantor_vibrate(25, 80, 25, 0);
      break;
    case HapticFeedbackType::Failure:
      vantor_vibrate(30, 60, 30, 60);
      break;
    case HapticFeedbackType::None:
      break;
  }
}

}  // namespace platform
