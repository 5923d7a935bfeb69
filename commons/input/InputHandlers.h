#pragma once

#include <glm/glm.hpp>

#include "commons/input/IInputHandler.h"

namespace tarvo::Commons::Input {

// What the drag, joystick and tap inputs drive. Called on the main thread.

class IDragInputHandler : public IInputHandler {
 public:
  // The press, where its raycast hit (world units) and where it is on screen (pixels).
  virtual void HandleDragStart(const glm::vec3& worldPosition, const glm::vec2& screenPosition) = 0;
  // The move since the previous event in the input's local space, clamped in length.
  virtual void HandleDragInput(const glm::vec3& delta) = 0;
  virtual void HandleDragStop() = 0;
};

class IJoystickInputHandler : public IInputHandler {
 public:
  virtual void HandleJoystickStart() = 0;
  // The stick's direction scaled by how far it is pushed, length 0..1, with z 0.
  virtual void HandleJoystickInput(const glm::vec3& worldDelta) = 0;
  virtual void HandleJoystickLift() = 0;
};

class ITapInputHandler : public IInputHandler {
 public:
  // Where the press's raycast lies on screen (pixels).
  virtual void HandleTap(const glm::vec2& screenPosition) = 0;
};

// The on-screen joystick that follows a FloatingJoystickInput; positions in screen pixels.
class IFloatingJoystickVisualHandler {
 public:
  virtual ~IFloatingJoystickVisualHandler() = default;
  virtual void HandleJoystickStart(const glm::vec2& screenPosition) = 0;
  virtual void HandleJoystickInput(const glm::vec2& screenPosition) = 0;
  virtual void HandleJoystickLift() = 0;
  virtual void HandleJoystickDeactivated() = 0;
};

}  // namespace tarvo::Commons::Input
