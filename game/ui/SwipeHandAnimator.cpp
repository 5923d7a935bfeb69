/*
 * Swings a UI rectangle along a cosine around the position it had at Awake. Enabling restarts the
 * clock and places it at the start of the swing, each update moves it on, and disabling puts it
 * back at rest.
 */
#include "game/ui/SwipeHandAnimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"

namespace tarvo::Vantor::UI {

namespace {
// Floor for the period in seconds, so that a zero or negative period cannot reach the division in
// OffsetAt or the wrap in Update.
constexpr float kMinPeriod = 0.05f;
}

void SwipeHandAnimator::Reflect(platform::content::TypeBuilder<SwipeHandAnimator>& b) {
  b.Field("amplitude", &SwipeHandAnimator::amplitude);
  b.Field("period", &SwipeHandAnimator::period);
}

SwipeHandAnimator::SwipeHandAnimator() = default;
SwipeHandAnimator::~SwipeHandAnimator() = default;

// With amplitude 220 and period 1.6, x is -220 at 0 s, 0 at 0.4 s, 220 at 0.8 s and -220 again at
// 1.6 s.
glm::vec2 SwipeHandAnimator::OffsetAt(float elapsed) const {
  const float p = std::max(period, kMinPeriod);
  // Starts at the left end, so every showing begins with a swipe to the right.
  return -amplitude * std::cos(2.0f * std::numbers::pi_v<float> * elapsed / p);
}

void SwipeHandAnimator::Awake() {
  rect_ = platform::Ref(GetComponent<platform::ui::RectTransform>());
  if (platform::ui::RectTransform* rect = rect_.Get()) rest_ = rect->anchoredPosition;
}

void SwipeHandAnimator::OnEnable() {
  elapsed_ = 0.0f;
  if (platform::ui::RectTransform* rect = rect_.Get())
    rect->anchoredPosition = rest_ + OffsetAt(0.0f);
}

void SwipeHandAnimator::OnDisable() {
  if (platform::ui::RectTransform* rect = rect_.Get()) rect->anchoredPosition = rest_;
}

void SwipeHandAnimator::Update() {
  platform::ui::RectTransform* rect = rect_.Get();
  if (rect == nullptr) return;
  const float p = std::max(period, kMinPeriod);
  // Wrapping by the same floored period leaves the cosine unchanged and keeps the clock small, so
  // precision does not fade over a long showing.
  elapsed_ = std::fmod(elapsed_ + platform::Time::UnscaledDeltaTime(), p);
  rect->anchoredPosition = rest_ + OffsetAt(elapsed_);
}

}  // namespace tarvo::Vantor::UI
