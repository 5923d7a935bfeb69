#pragma once

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform::ui {
class RectTransform;
}

namespace tarvo::Vantor::UI {

// Slides the tutorial's hand image from side to side, as a finger swiping would: its anchored
// position swings `amplitude` either side of where the layout put it, one swing there and back
// every `period` seconds of real time, from the left each time the hint is shown.
class SwipeHandAnimator final : public platform::Component {
 public:
  SwipeHandAnimator();
  ~SwipeHandAnimator() override;

  // Canvas units either side of the rest position.
  glm::vec2 amplitude{220.0f, 0.0f};
  // Seconds of real time for one swing there and back; at least 0.05.
  float period = 1.6f;

  // Seconds of real time since the hint was shown.
  float Elapsed() const { return elapsed_; }
  // The offset from the rest position at `elapsed` seconds.
  glm::vec2 OffsetAt(float elapsed) const;

  static void Reflect(platform::content::TypeBuilder<SwipeHandAnimator>& b);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  platform::Ref<platform::ui::RectTransform> rect_;
  glm::vec2 rest_{0.0f};
  float elapsed_ = 0.0f;
};

}  // namespace tarvo::Vantor::UI
