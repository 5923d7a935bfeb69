#pragma once

#include <glm/glm.hpp>

#include "commons/input/IInputHandler.h"

namespace tarvo::Vantor::Gameplay {

// What the swipe input steers (the player entity). Positions are screen pixels.
class ISwipeInputHandler : public Commons::Input::IInputHandler {
 public:
  virtual void HandleDragStart(const glm::vec2& screenPosition) = 0;
  // Sideways movement since the previous drag event as a fraction of the swipe radius, in
  // [-1, 1].
  virtual void HandleDrag(float deltaX) = 0;
  virtual void HandleDragStop(const glm::vec2& screenPosition) = 0;
};

}  // namespace tarvo::Vantor::Gameplay
