#pragma once

#include <string>

#include <glm/glm.hpp>

#include "commons/input/FloatingJoystickInput.h"
#include "commons/input/InputHandlers.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform::ui {
class RectTransform;
}

namespace tarvo::Vantor::UI {

// The on-screen joystick that follows a FloatingJoystickInput: it appears where the finger goes
// down, its knob follows the finger within movementRange, and it sends the knob's direction
// scaled by how far it is pushed (0..1) back to the input. Hidden while no finger holds it.
// Sits directly under its canvas with its anchors on the canvas's pivot.
class FloatingJoystick final : public platform::Component,
                               public Commons::Input::IFloatingJoystickVisualHandler {
 public:
  std::string inputTag = "Input";  // tag of the object carrying the FloatingJoystickInput
  float movementRange = 100.0f;    // canvas units
  platform::Ref<platform::ui::RectTransform> stick;

  // Finds its rects and the input, becomes the input's visual and hides. Throws
  // Commons::MissingObjectError when no active object has the tag or it has no input.
  void Initialize();

  void HandleJoystickStart(const glm::vec2& screenPosition) override;
  void HandleJoystickInput(const glm::vec2& screenPosition) override;
  void HandleJoystickLift() override;
  void HandleJoystickDeactivated() override;

  // Canvas-local (canvas units, from the canvas's pivot) where the finger went down.
  glm::vec2 StartPos() const { return startPos; }

  static void Reflect(platform::content::TypeBuilder<FloatingJoystick>& b);

 private:
  glm::vec2 CanvasLocal(const glm::vec2& screenPosition) const;
  void Show(bool visible);

  platform::Ref<platform::ui::RectTransform> rectTransform;
  platform::Ref<platform::ui::RectTransform> canvas;
  platform::Ref<Commons::Input::FloatingJoystickInput> input;
  glm::vec2 startPos{0.0f};
};

// Registers FloatingJoystick with the content type registry. Safe to call more than once.
void RegisterFloatingJoystickType();

}  // namespace tarvo::Vantor::UI
