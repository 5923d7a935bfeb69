/*
 * Runs a joystick from press to lift, passing screen positions to a visual and stick values to the
 * input handler. joystickStarted links the steps: OnPointerDown sets it, Update polls the pointer
 * while it is set, and a release or the level's end clears it. The visual is optional throughout.
 */
#include "commons/input/FloatingJoystickInput.h"

#include <stdexcept>

#include "platform/content/TypeBuilder.h"
#include "platform/input/InputModule.h"

namespace tarvo::Commons::Input {

void FloatingJoystickInput::Reflect(platform::content::TypeBuilder<FloatingJoystickInput>&) {}

IFloatingJoystickVisualHandler* FloatingJoystickInput::VisualHandler() const {
  return visualComponent.Get() != nullptr ? visualHandler : nullptr;
}

void FloatingJoystickInput::SetVisualHandler(IFloatingJoystickVisualHandler* handler) {
  if (handler == nullptr) {
    visualHandler = nullptr;
    visualComponent.Reset();
    return;
  }
  // The interface pointer alone can't tell when its object is gone, so the component behind it is
  // tracked by a Ref. A handler that isn't a component throws before any field changes, leaving
  // the previous visual in place.
  auto* component = dynamic_cast<platform::Component*>(handler);
  if (component == nullptr)
    throw std::invalid_argument("the joystick's visual handler must be a component");
  visualHandler = handler;
  visualComponent = platform::Ref<platform::Component>(*component);
}

void FloatingJoystickInput::OnPointerDown(const platform::input::PointerEventData& eventData) {
  if (!ShouldProcessInput(eventData)) return;
  if (IFloatingJoystickVisualHandler* visual = VisualHandler())
    visual->HandleJoystickStart(eventData.position);
  Handler().HandleJoystickStart();
  joystickStarted = true;
}

void FloatingJoystickInput::Update() {
  if (!joystickStarted) return;
  const platform::input::InputModule* module = platform::input::InputModule::TryGet();
  // The pointer this input follows: finger 0 on touch devices, the primary mouse button else.
  const auto position =
      module != nullptr ? module->PressedPointerPosition(expectedPointerId) : std::nullopt;
  if (position) {
    if (IFloatingJoystickVisualHandler* visual = VisualHandler())
      visual->HandleJoystickInput(*position);
    return;
  }
  // Reached when the pointer is no longer pressed or there is no input module. Clearing the flag
  // before the calls makes the lift go out once per press.
  joystickStarted = false;
  if (IFloatingJoystickVisualHandler* visual = VisualHandler()) visual->HandleJoystickLift();
  // Uses InputHandler, not Handler, so a handler that has gone since the press is skipped instead
  // of throwing.
  if (IJoystickInputHandler* handler = InputHandler()) handler->HandleJoystickLift();
}

void FloatingJoystickInput::SendValueToInputHandler(const glm::vec2& v) {
  if (IJoystickInputHandler* handler = InputHandler())
    handler->HandleJoystickInput(glm::vec3(v.x, v.y, 0.0f));
}

void FloatingJoystickInput::LevelEnded() {
  BaseSinglePointerInput::LevelEnded();
  // Without this, the next Update could still send input or a lift after the deactivation.
  joystickStarted = false;
  if (IFloatingJoystickVisualHandler* visual = VisualHandler()) visual->HandleJoystickDeactivated();
}

}  // namespace tarvo::Commons::Input
