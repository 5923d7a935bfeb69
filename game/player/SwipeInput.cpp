#include "game/player/SwipeInput.h"

#include <algorithm>
#include <cmath>

#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"
#include "platform/input/InputModule.h"

namespace tarvo::Vantor::Gameplay {
namespace {
constexpr float kNormalizeEpsilon = 0.00001f;

// The x of `to` − `from` clamped in length to `radius`, as a fraction of the radius. For
// radius > 0 that is d.x / radius inside the radius and the x of d's direction outside it; a
// radius of 0 keeps the outside rule rather than dividing by zero, so a zero-sized swipe circle
// steers by direction. Worked in double, where the difference of two finite floats and its
// length cannot overflow, so the result is finite (within [-1, 1]) for any finite positions.
float NormalizedSwipeX(const glm::vec2& to, const glm::vec2& from, float radius) {
  const glm::dvec2 d = glm::dvec2(to) - glm::dvec2(from);
  const double length = glm::length(d);
  if (length <= radius && radius > 0.0f) return static_cast<float>(d.x / radius);
  return length <= kNormalizeEpsilon ? 0.0f : static_cast<float>(d.x / length);
}
}  // namespace

void InputSettings::Reflect(platform::content::TypeBuilder<InputSettings>& b) {
  b.Field("dynamicJoystickRadiusEffector", &InputSettings::dynamicJoystickRadiusEffector);
}

void SwipeInput::Reflect(platform::content::TypeBuilder<SwipeInput>& b) {
  b.Field("inputSettings", &SwipeInput::inputSettings);
}

void SwipeInput::Awake() {
  Initialize(transform());
  const int shorterSide = std::min(platform::input::ScreenWidth(), platform::input::ScreenHeight());
  joystickRadius = inputSettings.DynamicJoystickRadiusEffector() * static_cast<float>(shorterSide);
}

void SwipeInput::OnPointerDown(const platform::input::PointerEventData& eventData) {
  if (!ShouldProcessInput(eventData)) return;
  joystickCenterPos = eventData.position;
  Handler().HandleDragStart(eventData.position);
  OnPointerPressed.Raise();
}

void SwipeInput::OnDrag(const platform::input::PointerEventData& eventData) {
  if (!ShouldProcessInput(eventData)) return;
  const float swipeX = NormalizedSwipeX(eventData.position, joystickCenterPos, joystickRadius);
  joystickCenterPos = eventData.position;
  Handler().HandleDrag(swipeX);
}

void SwipeInput::OnPointerUp(const platform::input::PointerEventData& eventData) {
  if (!ShouldProcessInput(eventData)) return;
  Handler().HandleDragStop(eventData.position);
}

void RegisterInputTypes() {
  auto& registry = platform::content::TypeRegistry::Global();
  registry.Register<InputSettings>("tarvo.Vantor.Gameplay.InputSettings");
  registry.Register<SwipeInput>("tarvo.Vantor.Gameplay.SwipeInput");
}

}  // namespace tarvo::Vantor::Gameplay
