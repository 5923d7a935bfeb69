#pragma once

namespace tarvo::Commons::Input {

// Base contract of what a single-pointer input drives. Called on the main thread.
class IInputHandler {
 public:
  virtual ~IInputHandler() = default;
  // The input went dead (the player completed or failed the level); forget any press in
  // progress.
  virtual void HandleInputDeactivated() = 0;
};

}  // namespace tarvo::Commons::Input
