#pragma once

namespace tarvo::Vantor::UI {

// Registers the library's panel types, the game's window and six panels and the tutorial's hand
// animation. Safe to call more than once.
void RegisterUITypes();

}  // namespace tarvo::Vantor::UI
