#pragma once

namespace tarvo::Commons::Input {

// Registers the drag, tap and floating-joystick inputs and the two ray utilities with the
// content type registry. Safe to call more than once.
void RegisterInputTypes();

}  // namespace tarvo::Commons::Input
