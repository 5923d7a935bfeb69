/*
 * Draws the joystick and turns finger positions into a stick value. Initialize finds the rects and
 * the tagged input object, then registers itself so that the input can call the Handle methods. A
 * start fixes the origin and shows the joystick; later positions are measured from that origin,
 * clamped, scaled and sent back to the input; a lift or deactivation hides it. HandleJoystickInput
 * relies on startPos, so a start has to come first.
 */
#include "game/ui/FloatingJoystick.h"

#include <string>

#include "commons/input/MissingObjectError.h"
#include "commons/utility/MathUtility.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"

namespace tarvo::Vantor::UI {

void FloatingJoystick::Reflect(platform::content::TypeBuilder<FloatingJoystick>& b) {
  b.Field("inputTag", &FloatingJoystick::inputTag)
      .Field("movementRange", &FloatingJoystick::movementRange)
      .Field("stick", &FloatingJoystick::stick);
}

void FloatingJoystick::Initialize() {
  if (auto* own = GetComponent<platform::ui::RectTransform>())
    rectTransform = platform::Ref<platform::ui::RectTransform>(*own);
  // The topmost object's rect serves as the canvas; without one, canvas stays unset and
  // CanvasLocal gives (0, 0).
  if (auto* root = transform().root().gameObject().GetComponent<platform::ui::RectTransform>())
    canvas = platform::Ref<platform::ui::RectTransform>(*root);
  platform::GameObject* holder = platform::GameObject::FindWithTag(inputTag);
  auto* found =
      holder == nullptr ? nullptr : holder->GetComponent<Commons::Input::FloatingJoystickInput>();
  if (found == nullptr)
    throw Commons::MissingObjectError("FloatingJoystick on '" + gameObject().name() +
                                      "': no object tagged \"" + inputTag +
                                      "\" carries a FloatingJoystickInput");
  input = platform::Ref<Commons::Input::FloatingJoystickInput>(*found);
  found->SetVisualHandler(this);
  Show(false);
}

glm::vec2 FloatingJoystick::CanvasLocal(const glm::vec2& screenPosition) const {
  glm::vec2 local(0.0f);
  if (canvas) platform::ui::ScreenPointToLocalPointInRectangle(*canvas, screenPosition, local);
  return local;
}

void FloatingJoystick::Show(bool visible) {
  gameObject().SetActive(visible);
}

void FloatingJoystick::HandleJoystickStart(const glm::vec2& screenPosition) {
  startPos = CanvasLocal(screenPosition);
  // The position can be used as it is because the anchors sit on the canvas's pivot, where
  // canvas-local coordinates start.
  if (rectTransform) rectTransform->anchoredPosition = startPos;
  if (stick) stick->anchoredPosition = glm::vec2(0.0f);
  Show(true);
}

void FloatingJoystick::HandleJoystickInput(const glm::vec2& screenPosition) {
  glm::vec2 d = CanvasLocal(screenPosition) - startPos;
  float length = glm::length(d);
  // With a range of 100, a finger 250 units to the right is pulled back to (100, 0) and sends (1,
  // 0), while one at 50 sends (0.5, 0).
  if (length > movementRange) {
    d = d / length * movementRange;
    length = movementRange;
  }
  if (stick) stick->anchoredPosition = d;
  // A finger still at the origin has no direction, and dividing by its zero length would give NaN.
  const glm::vec2 value = length == 0.0f ? glm::vec2(0.0f)
                                         : d / length *
                                               Commons::Utility::MathUtility::Remap(
                                                   0.0f, movementRange, length, 0.0f, 1.0f);
  if (input) input->SendValueToInputHandler(value);
}

void FloatingJoystick::HandleJoystickLift() {
  Show(false);
}

void FloatingJoystick::HandleJoystickDeactivated() {
  Show(false);
}

void RegisterFloatingJoystickType() {
  platform::content::TypeRegistry::Global().Register<FloatingJoystick>(
      "tarvo.Vantor.UI.FloatingJoystick");
}

}  // namespace tarvo::Vantor::UI
